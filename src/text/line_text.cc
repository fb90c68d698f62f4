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

}  // namespace b3d
