#include "host/win32/errors.h"

#include <windows.h>

namespace b3d::host {
namespace {

// The critical errors of DOS, from "write-protected" (19) to "general
// failure" (31), become the device errors from 150 on, as the critical-error
// handler made them.
constexpr unsigned long kFirstCritical = ERROR_WRITE_PROTECT;
constexpr unsigned long kLastCritical = ERROR_GEN_FAILURE;

bool IsNameError(unsigned long error) {
  switch (error) {
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH:
      return true;
    default:
      return false;
  }
}

// A device or a share that has gone away: the drive is not ready, as a
// pulled USB stick is.
bool IsGoneError(unsigned long error) {
  switch (error) {
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NETNAME_DELETED:
    case ERROR_BAD_NET_NAME:
    case ERROR_DEVICE_NOT_CONNECTED:
      return true;
    default:
      return false;
  }
}

bool IsNoRoomError(unsigned long error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ||
         error == kErrorDiskQuotaExceeded;
}

}  // namespace

DosError DosErrorFromWin32(unsigned long error, FileStep step) {
  if (step == FileStep::kClose) return kInvalidHandle;  // as on the PC
  if (step == FileStep::kRead && (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)) {
    return kNoError;
  }
  // A pipe whose reader has gone: Windows says "being closed" (232), Wine
  // "no process on the other end" (233).
  if (step == FileStep::kWrite && (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ||
                                   error == ERROR_PIPE_NOT_CONNECTED)) {
    return kWriteFault;
  }
  if (error >= kFirstCritical && error <= kLastCritical) {
    return static_cast<DosError>(kWriteProtected + (error - kFirstCritical));
  }
  if (IsGoneError(error)) return kDriveNotReady;
  // No room for a new entry, or for the data; a full quota is a full disk.
  if (IsNoRoomError(error)) {
    return step == FileStep::kOpen || step == FileStep::kCreate ? kAccessDenied : kDiskFull;
  }
  // A handle that cannot be read or written at all, such as the one Wine
  // gives for a standard input the process was started without.
  if (error == ERROR_INVALID_FUNCTION && (step == FileStep::kRead || step == FileStep::kWrite)) {
    return kInvalidHandle;
  }
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_HANDLE:
      return static_cast<DosError>(error);  // DOS's own numbers
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_NETWORK_ACCESS_DENIED:
      return kAccessDenied;
    default:
      return IsNameError(error) ? kPathNotFound : kGeneralFailure;
  }
}

}  // namespace b3d::host
