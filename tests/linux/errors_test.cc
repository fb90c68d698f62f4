/*
 * Checks in one table which DOS error number DosErrorFromErrno gives for an errno together with
 * the file step where it arose. The step counts as much as the errno: ENOSPC is 5 when creating
 * but 101 when writing, and EIO is 162 when reading but 6 when closing. A changed mapping
 * therefore needs each step looked at.
 */
#include "host/linux/errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace b3d::host {
namespace {

struct ErrnoCase {
  int errnum;
  FileStep step;
  uint16_t number;
};

TEST(DosError, EachErrnoHasItsNumber) {
  const ErrnoCase cases[] = {
      {ENOENT, FileStep::kOpen, 2},       {ENOENT, FileStep::kCreate, 3},
      {ENOTDIR, FileStep::kOpen, 3},      {ENAMETOOLONG, FileStep::kCreate, 3},
      {ELOOP, FileStep::kOpen, 3},        {EMFILE, FileStep::kOpen, 4},
      {ENFILE, FileStep::kCreate, 4},     {EACCES, FileStep::kOpen, 5},
      {EPERM, FileStep::kCreate, 5},      {EISDIR, FileStep::kCreate, 5},
      {ETXTBSY, FileStep::kCreate, 5},    {EEXIST, FileStep::kCreate, 5},
      {ENOSPC, FileStep::kCreate, 5},     {EDQUOT, FileStep::kCreate, 5},
      {EACCES, FileStep::kRead, 5},       {EBADF, FileStep::kRead, 6},
      {EBADF, FileStep::kWrite, 6},       {ENOSPC, FileStep::kWrite, 101},
      {EDQUOT, FileStep::kWrite, 101},    {EFBIG, FileStep::kWrite, 101},
      {EROFS, FileStep::kCreate, 150},    {EPIPE, FileStep::kWrite, 160},
      {ENXIO, FileStep::kOpen, 152},      {ENODEV, FileStep::kOpen, 152},
      {ENOMEDIUM, FileStep::kRead, 152},  {ETIMEDOUT, FileStep::kRead, 152},
      {ESTALE, FileStep::kRead, 152},     {EIO, FileStep::kRead, 162},
      {EIO, FileStep::kWrite, 162},       {EINVAL, FileStep::kRead, 162},
      {EIO, FileStep::kClose, 6},         {EINTR, FileStep::kClose, 6},
  };
  // The rows share one EXPECT, so the message names errno and step to tell which failed; the rows
  // after it still run.
  for (const ErrnoCase& c : cases) {
    EXPECT_EQ(DosErrorFromErrno(c.errnum, c.step), c.number)
        << "errno " << c.errnum << " step " << static_cast<int>(c.step);
  }
}

}  // namespace
}  // namespace b3d::host
