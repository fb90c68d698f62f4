/*
 * Builds the runtime error report in the caller's buffer, without a closing NUL. PutText and
 * PutHex return the position behind their last byte, which is where the next piece begins.
 */
#include "app/error_report.h"

#include <cassert>
#include <cstring>

namespace b3d {
namespace {

uint8_t* PutHex(uint8_t* out, uint16_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  // The highest four bits go first, so leading zeros stay: 0x02B0 gives 02B0.
  for (int shift = 12; shift >= 0; shift -= 4) *out++ = kDigits[(value >> shift) & 0xF];
  return out;
}

uint8_t* PutText(uint8_t* out, const char* text) {
  size_t length = std::strlen(text);
  std::memcpy(out, text, length);
  return out + length;
}

}  // namespace

void PutThreeDigits(int number, char* out) {
  // 300 becomes 44 and is written as 044.
  int low = number & 0xFF;
  out[0] = static_cast<char>('0' + low / 100);
  out[1] = static_cast<char>('0' + low / 10 % 10);
  out[2] = static_cast<char>('0' + low % 10);
}

void FormatErrorReport(int exit_code, Checkpoint at, uint8_t* out) {
  [[maybe_unused]] const uint8_t* start = out;
  out = PutText(out, "Runtime error ");
  PutThreeDigits(exit_code, reinterpret_cast<char*>(out));
  out += 3;
  out = PutText(out, " at 0000:");
  out = PutHex(out, static_cast<uint16_t>(at));
  out = PutText(out, ".\r\n");
  // 14 + 3 + 9 + 4 + 3 bytes make 33.
  assert(out - start == kReportLength);
}

}  // namespace b3d
