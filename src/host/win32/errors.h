#pragma once

#include <cstdint>

#include "host/dos_error.h"

namespace b3d::host {

/// A full disk quota; MinGW's headers lack its name.
inline constexpr unsigned long kErrorDiskQuotaExceeded = 1295;

/// The one place where a Windows error (GetLastError) becomes the program's
/// error number. Windows keeps DOS's numbers, so most pass unchanged; on a
/// read, a broken pipe and the end of the file are no failure but the end
/// of the data, and give 0.
DosError DosErrorFromWin32(unsigned long error, FileStep step);

}  // namespace b3d::host
