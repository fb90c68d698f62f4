#pragma once

namespace b3d {

/// Writes `value` in decimal digits, without leading zeros, to `out` (room
/// for 10); returns the count.
inline int PutDecimal(unsigned value, char* out) {
  char reversed[10];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
  return count;
}

}  // namespace b3d
