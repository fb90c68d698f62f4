#pragma once

#include <unistd.h>

namespace b3d::host {

/// A hidden name for a temporary file: `prefix`, then the process id times
/// 128 plus `attempt` in hexadecimal digits, so that runs at the same time
/// try names of their own. `prefix` leaves room for 16 digits.
inline void PutTemporaryName(char (&name)[32], const char* prefix, int attempt) {
  static const char kDigits[] = "0123456789abcdef";
  char* p = name;
  for (; *prefix != '\0'; ++prefix) *p++ = *prefix;
  unsigned value = static_cast<unsigned>(::getpid()) * 128u + static_cast<unsigned>(attempt);
  char digits[16];
  int count = 0;
  do {
    digits[count++] = kDigits[value % 16];
    value /= 16;
  } while (value != 0);
  while (count > 0) *p++ = digits[--count];
  *p = '\0';
}

}  // namespace b3d::host
