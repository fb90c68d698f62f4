#pragma once

#include <cstdint>

#include "host/files.h"

namespace b3d::host {

// On Windows every transfer goes through the host (Win32Files never allows
// another way): these only keep the line files' code the same on both.

inline IoResult ReadInLine(FileHost& host, int handle, uint8_t* buffer, int capacity) {
  return host.Read(handle, buffer, capacity);
}

inline IoResult WriteInLine(FileHost& host, int handle, const uint8_t* bytes, int count) {
  return host.Write(handle, bytes, count);
}

}  // namespace b3d::host
