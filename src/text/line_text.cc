#include "text/line_text.h"

#include <cstring>

namespace b3d {

LineText::LineText(const char* literal) {
  AppendBytes(reinterpret_cast<const uint8_t*>(literal),
              static_cast<int>(std::strlen(literal)));
}

LineText LineText::FromBytes(const uint8_t* bytes, int count) {
  LineText text;
  text.AppendBytes(bytes, count);
  return text;
}

void LineText::CopyFrom(const LineText& other) {
  length_ = other.length_;
  CopyBytes(chars_, other.chars_, length_);
}

// The arithmetic below is done in int, so that index + count and index - 1
// never wrap around for extreme 16-bit arguments.

static LineText SliceWide(const LineText& text, int index, int count) {
  if (index < 1) index = 1;
  if (count < 0) count = 0;
  LineText result;
  if (index > text.Length()) return result;
  int remaining = text.Length() - index + 1;
  if (count > remaining) count = remaining;
  result.AppendBytes(text.Bytes() + index - 1, count);
  return result;
}

LineText Slice(const LineText& text, int16_t index, int16_t count) {
  return SliceWide(text, index, count);
}

void LineText::Splice(int position, int removed, const uint8_t* piece, int count) {
  int front = position - 1;
  int added = count < kCapacity - front ? count : kCapacity - front;
  int tail = length_ - front - removed;
  int kept = tail < kCapacity - front - added ? tail : kCapacity - front - added;
  std::memmove(chars_ + front + added, chars_ + front + removed, static_cast<size_t>(kept));
  for (int i = 0; i < added; ++i) chars_[front + i] = piece[i];
  length_ = static_cast<uint8_t>(front + added + kept);
}

}  // namespace b3d
