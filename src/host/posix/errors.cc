#include "host/posix/errors.h"

#include <cerrno>

namespace b3d::host {

uint16_t DosErrorFromErrno(int errnum, FileStep step) {
  const bool making_entry = step == FileStep::kOpen || step == FileStep::kCreate;
  if (step == FileStep::kClose) return 6;  // a failed close is an invalid handle
  switch (errnum) {
    case ENOENT:
      return step == FileStep::kCreate ? 3 : 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
      return 5;
    case ENOSPC:
    case EDQUOT:
      return making_entry ? 5 : 101;  // no room for a new entry, or disk full
    case EFBIG:
      return 101;
    case EBADF:
      return 6;
    case EROFS:
      return 150;  // write-protected
    case EPIPE:
      return 160;  // write fault
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ETIMEDOUT:
    case ESTALE:
      return 152;  // not ready
    default:
      return 162;  // general failure, EIO among them
  }
}

}  // namespace b3d::host
