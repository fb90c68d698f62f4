#pragma once

#include <cstdint>

namespace b3d::host {

/// Writes all `count` bytes to `fd`, going on after short writes and
/// signals; false when a write failed and the rest is lost.
bool WriteAll(int fd, const uint8_t* bytes, int count);

}  // namespace b3d::host
