#include "host/win32/code_page.h"

#include <windows.h>

namespace b3d::host {

int ToCodePage(const uint8_t* bytes, int count, unsigned page, char* out, int capacity, int& taken) {
  constexpr int kUnits = 512;
  wchar_t wide[kUnits];
  // Each unit becomes at most 2 bytes in the code pages of a console.
  int part = count < kUnits ? count : kUnits;
  if (part > capacity / 2) part = capacity / 2;
  while (part < count && part > 0 && (bytes[part] & 0xC0) == 0x80) --part;
  taken = part;
  if (part == 0) return 0;
  int units = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(bytes), part, wide, kUnits);
  if (units <= 0) return -1;
  int written = WideCharToMultiByte(page, 0, wide, units, out, capacity, "?", nullptr);
  return written > 0 ? written : -1;
}

}  // namespace b3d::host
