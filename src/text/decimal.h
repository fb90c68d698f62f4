#pragma once

#include <cstdint>

namespace b3d {

/// Writes `value` in decimal digits, without leading zeros, to `out` (room
/// for 20, or 10 for a value of 32 bits); returns the count.
inline int PutDecimal(uint64_t value, char* out) {
  char reversed[20];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}

}  // namespace b3d
