/*
 * Recognizes and decodes single UTF-8 sequences. Utf8SequenceAt combines the length told by the
 * lead byte with the check of the bytes after it; Utf8Decode checks only the count, so its bytes
 * must have passed that check first.
 */
#include "text/utf8.h"

#include <cassert>

namespace b3d {
namespace {

bool Continuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

// An ASCII byte gives 0 too, just like one that begins nothing.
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
  // E0 9F BF would be 0x7FF, which fits in two bytes.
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
  // E2 82 AC goes from 0x02 to 0x82 to 0x20AC.
  for (int i = 1; i < count; ++i) code_point = (code_point << 6) | (bytes[i] & 0x3F);
  return code_point;
}

int Utf8SequenceAt(const uint8_t* bytes, int available) {
  int length = Utf8SequenceLength(bytes[0]);
  if (length == 0 || length > available || !Utf8ValidSoFar(bytes, length)) return 0;
  return length;
}

}  // namespace b3d
