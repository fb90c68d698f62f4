/*
 * Sorts an errno into a DOS error number, the file step deciding where one errno has two meanings.
 */
#include "host/linux/errors.h"

#include <cerrno>

namespace b3d::host {

DosError DosErrorFromErrno(int errnum, FileStep step) {
  const bool making_entry = step == FileStep::kOpen || step == FileStep::kCreate;
  // Tested before the switch, so the errno no longer counts: EIO gives 6 here, but 162 from a
  // read.
  if (step == FileStep::kClose) return kInvalidHandle;  // a failed close is an invalid handle
  switch (errnum) {
    case ENOENT:
      // A create makes a missing file itself, so ENOENT then points to the path.
      return step == FileStep::kCreate ? kPathNotFound : kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
      // ENOSPC gives 5 from a create, 101 from a write.
      return making_entry ? kAccessDenied : kDiskFull;  // no room for a new entry, or for data
    case EFBIG:
      return kDiskFull;
    case EBADF:
      return kInvalidHandle;
    case EROFS:
      return kWriteProtected;
    case EPIPE:
      return kWriteFault;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ETIMEDOUT:
    case ESTALE:
      return kDriveNotReady;
    default:
      return kGeneralFailure;  // EIO among them
  }
}

}  // namespace b3d::host
