#pragma once

#include <cstdint>

namespace b3d::host {

enum class FileStep : uint8_t { kOpen, kCreate, kRead, kWrite, kClose };

/// The one place where a Linux errno becomes the program's error number.
/// ENOENT means "file not found" (2) when opening; the caller passes ENOTDIR
/// instead when the directory part of the name does not exist.
uint16_t DosErrorFromErrno(int errnum, FileStep step);

}  // namespace b3d::host
