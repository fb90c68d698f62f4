#include "app/error_report.h"

#include <cstring>

namespace b3d {
namespace {

// One location per checkpoint, in the order the run passes them. Published
// in the README, so that a batch job can tell which step failed.
constexpr ErrorLocation kLocations[kCheckpointCount] = {
    {0x0000, 0x0131}, {0x0000, 0x0152}, {0x0000, 0x0173}, {0x0000, 0x0194},
    {0x0000, 0x01B0}, {0x0000, 0x01D1}, {0x0000, 0x01F2}, {0x0000, 0x0214},
    {0x0000, 0x0235}, {0x0000, 0x0256}, {0x0000, 0x0278}, {0x0000, 0x0291},
    {0x0000, 0x02B0}, {0x0000, 0x02DA}, {0x0000, 0x02FB}, {0x0000, 0x0309},
    {0x0000, 0x0317},
};

uint8_t* PutHex(uint8_t* out, uint16_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) *out++ = kDigits[(value >> shift) & 0xF];
  return out;
}

uint8_t* PutText(uint8_t* out, const char* text) {
  size_t length = std::strlen(text);
  std::memcpy(out, text, length);
  return out + length;
}

}  // namespace

const ErrorLocation& CheckpointLocation(int test) { return kLocations[test - 1]; }

void PutThreeDigits(int number, char* out) {
  int low = number & 0xFF;
  out[0] = static_cast<char>('0' + low / 100);
  out[1] = static_cast<char>('0' + low / 10 % 10);
  out[2] = static_cast<char>('0' + low % 10);
}

void FormatErrorReport(int exit_code, const ErrorLocation& location, uint8_t* out) {
  out = PutText(out, "Runtime error ");
  PutThreeDigits(exit_code, reinterpret_cast<char*>(out));
  out += 3;
  out = PutText(out, " at ");
  out = PutHex(out, location.segment);
  *out++ = ':';
  out = PutHex(out, location.offset);
  PutText(out, ".\r\n");
}

}  // namespace b3d
