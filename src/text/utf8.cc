#include "text/utf8.h"

#include <cassert>

namespace b3d {
namespace {

struct Range {
  uint32_t first;
  uint32_t last;
};

// Code points that do not take one cell of their own: C1 controls,
// combining marks, zero-width and direction formats, and the wide ranges
// of East Asian scripts and pictographs. Shown byte by byte instead.
constexpr Range kNotOneCell[] = {
    {0x0080, 0x009F}, {0x00AD, 0x00AD}, {0x0300, 0x036F}, {0x0483, 0x0489},
    {0x0591, 0x05C7}, {0x0610, 0x061A}, {0x061C, 0x061C}, {0x064B, 0x065F},
    {0x0670, 0x0670}, {0x06D6, 0x06ED}, {0x0900, 0x0903}, {0x093A, 0x094F},
    {0x0E31, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1100, 0x115F}, {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x206F},
    {0x20D0, 0x20FF}, {0x231A, 0x231B}, {0x2329, 0x232A}, {0x23E9, 0x23EC},
    {0x23F0, 0x23F0}, {0x23F3, 0x23F3}, {0x25FD, 0x25FE}, {0x2614, 0x2615},
    {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1},
    {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE},
    {0x26D4, 0x26D4}, {0x26EA, 0x26EA}, {0x26F2, 0x26F5}, {0x26FA, 0x26FD},
    {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274E},
    {0x2753, 0x2757}, {0x2795, 0x2797}, {0x27B0, 0x27BF}, {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B55}, {0x2E80, 0x303E}, {0x3040, 0xA4CF}, {0xA960, 0xA97F},
    {0xAC00, 0xD7FF}, {0xE000, 0xF8FF}, {0xF900, 0xFAFF}, {0xFE00, 0xFE0F},
    {0xFE10, 0xFE19}, {0xFE20, 0xFE6F}, {0xFEFF, 0xFEFF}, {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0xFFF0, 0xFFFF}, {0x1F000, 0x1FAFF}, {0x20000, 0x10FFFF},
};

bool Continuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

int Utf8SequenceLength(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool Utf8ValidSoFar(const uint8_t* bytes, int count) {
  int length = Utf8SequenceLength(bytes[0]);
  if (length == 0 || count > length) return false;
  for (int i = 1; i < count; ++i) {
    if (!Continuation(bytes[i])) return false;
  }
  if (count < 2) return true;
  // The second byte rules out the overlong forms, surrogates and too large.
  uint8_t lead = bytes[0];
  uint8_t second = bytes[1];
  if (lead == 0xE0) return second >= 0xA0;
  if (lead == 0xED) return second <= 0x9F;
  if (lead == 0xF0) return second >= 0x90;
  if (lead == 0xF4) return second <= 0x8F;
  return true;
}

uint32_t Utf8Decode(const uint8_t* bytes, int count) {
  assert(count >= 1 && count <= 4);
  static const uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  uint32_t code_point = bytes[0] & kLeadMask[count];
  for (int i = 1; i < count; ++i) code_point = (code_point << 6) | (bytes[i] & 0x3F);
  return code_point;
}

bool ShownInOneCell(uint32_t code_point) {
  for (const Range& range : kNotOneCell) {
    if (code_point >= range.first && code_point <= range.last) return false;
  }
  return code_point >= 0x20 && code_point != 0x7F;
}

int OneCellSequence(const uint8_t* bytes, int available) {
  int length = Utf8SequenceLength(bytes[0]);
  if (length == 0 || length > available || !Utf8ValidSoFar(bytes, length)) return 0;
  return ShownInOneCell(Utf8Decode(bytes, length)) ? length : 0;
}

}  // namespace b3d
