#pragma once

#include <cstdint>

#include "host/dos_error.h"

namespace b3d::host {

/// The one place where a Linux errno becomes the program's error number.
/// ENOENT means "file not found" (2) when opening; the caller passes ENOTDIR
/// instead when the directory part of the name does not exist.
DosError DosErrorFromErrno(int errnum, FileStep step);

}  // namespace b3d::host
