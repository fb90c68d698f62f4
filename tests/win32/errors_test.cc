#include "host/win32/errors.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace b3d::host {
namespace {

struct Win32Case {
  unsigned long error;
  FileStep step;
  uint16_t number;
};

TEST(Win32Error, EachErrorHasItsNumber) {
  const Win32Case cases[] = {
      // DOS's own numbers pass unchanged.
      {ERROR_FILE_NOT_FOUND, FileStep::kOpen, 2},
      {ERROR_PATH_NOT_FOUND, FileStep::kOpen, 3},
      {ERROR_PATH_NOT_FOUND, FileStep::kCreate, 3},
      {ERROR_TOO_MANY_OPEN_FILES, FileStep::kOpen, 4},
      {ERROR_ACCESS_DENIED, FileStep::kCreate, 5},
      {ERROR_ACCESS_DENIED, FileStep::kRead, 5},
      {ERROR_INVALID_HANDLE, FileStep::kRead, 6},
      {ERROR_INVALID_HANDLE, FileStep::kWrite, 6},
      // A name that cannot be one is a path not found.
      {ERROR_INVALID_NAME, FileStep::kOpen, 3},
      {ERROR_BAD_PATHNAME, FileStep::kCreate, 3},
      {ERROR_DIRECTORY, FileStep::kOpen, 3},
      {ERROR_FILENAME_EXCED_RANGE, FileStep::kCreate, 3},
      {ERROR_BAD_NETPATH, FileStep::kOpen, 3},
      // Another program holds the file.
      {ERROR_SHARING_VIOLATION, FileStep::kOpen, 5},
      {ERROR_SHARING_VIOLATION, FileStep::kCreate, 5},
      {ERROR_LOCK_VIOLATION, FileStep::kRead, 5},
      {ERROR_LOCK_VIOLATION, FileStep::kWrite, 5},
      {ERROR_NETWORK_ACCESS_DENIED, FileStep::kOpen, 5},
      {ERROR_NETWORK_ACCESS_DENIED, FileStep::kCreate, 5},
      // A full disk: no room for the entry, or for the data.
      {ERROR_DISK_FULL, FileStep::kCreate, 5},
      {ERROR_HANDLE_DISK_FULL, FileStep::kCreate, 5},
      {ERROR_DISK_FULL, FileStep::kWrite, 101},
      {ERROR_HANDLE_DISK_FULL, FileStep::kWrite, 101},
      {kErrorDiskQuotaExceeded, FileStep::kCreate, 5},
      {kErrorDiskQuotaExceeded, FileStep::kWrite, 101},
      // The critical errors, 19 to 31, are 150 to 162.
      {ERROR_WRITE_PROTECT, FileStep::kCreate, 150},
      {ERROR_BAD_UNIT, FileStep::kRead, 151},
      {ERROR_NOT_READY, FileStep::kOpen, 152},
      {ERROR_CRC, FileStep::kRead, 154},
      {ERROR_SECTOR_NOT_FOUND, FileStep::kRead, 158},
      {ERROR_WRITE_FAULT, FileStep::kWrite, 160},
      {ERROR_READ_FAULT, FileStep::kRead, 161},
      {ERROR_GEN_FAILURE, FileStep::kWrite, 162},
      // A device or a share gone away: not ready, as a pulled stick is.
      {ERROR_DEV_NOT_EXIST, FileStep::kOpen, 152},
      {ERROR_NETNAME_DELETED, FileStep::kRead, 152},
      {ERROR_NETNAME_DELETED, FileStep::kWrite, 152},
      {ERROR_BAD_NET_NAME, FileStep::kCreate, 152},
      {ERROR_DEVICE_NOT_CONNECTED, FileStep::kRead, 152},
      {ERROR_DEVICE_NOT_CONNECTED, FileStep::kWrite, 152},
      // A handle that can do no reads or writes at all (a standard input
      // the process was started without, as Wine gives it).
      {ERROR_INVALID_FUNCTION, FileStep::kRead, 6},
      {ERROR_INVALID_FUNCTION, FileStep::kWrite, 6},
      {ERROR_INVALID_FUNCTION, FileStep::kOpen, 162},
      // A pipe whose reader has gone is a write fault; on reading, the end.
      {ERROR_BROKEN_PIPE, FileStep::kWrite, 160},
      {ERROR_NO_DATA, FileStep::kWrite, 160},
      {ERROR_PIPE_NOT_CONNECTED, FileStep::kWrite, 160},
      {ERROR_BROKEN_PIPE, FileStep::kRead, 0},
      {ERROR_HANDLE_EOF, FileStep::kRead, 0},
      // Everything else is a general failure; a failed close, 6.
      {ERROR_HANDLE_EOF, FileStep::kWrite, 162},
      {ERROR_INVALID_PARAMETER, FileStep::kRead, 162},
      {ERROR_NOT_SUPPORTED, FileStep::kOpen, 162},
      {ERROR_OPERATION_ABORTED, FileStep::kRead, 162},
      {ERROR_ALREADY_EXISTS, FileStep::kCreate, 162},
      {ERROR_GEN_FAILURE, FileStep::kClose, 6},
      {ERROR_INVALID_HANDLE, FileStep::kClose, 6},
  };
  for (const Win32Case& c : cases) {
    EXPECT_EQ(DosErrorFromWin32(c.error, c.step), c.number)
        << "error " << c.error << " step " << static_cast<int>(c.step);
  }
}

}  // namespace
}  // namespace b3d::host
