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

void LineText::AppendBytes(const uint8_t* bytes, int count) {
  int room = kCapacity - length_;
  if (count > room) count = room;
  if (count <= 0) return;
  std::memcpy(chars_ + length_, bytes, static_cast<size_t>(count));
  length_ = static_cast<uint8_t>(length_ + count);
}

void LineText::CopyFrom(const LineText& other) {
  length_ = other.length_;
  std::memcpy(chars_, other.chars_, length_);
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

int Locate(const LineText& text, const LineText& needle) {
  const int n = needle.Length();
  if (n == 0 || n > text.Length()) return 0;
  const uint8_t* begin = text.Bytes();
  const uint8_t* last_start = begin + (text.Length() - n);
  for (const uint8_t* at = begin; at <= last_start; ++at) {
    at = static_cast<const uint8_t*>(
        std::memchr(at, needle.At(1), static_cast<size_t>(last_start - at + 1)));
    if (at == nullptr) return 0;
    if (std::memcmp(at + 1, needle.Bytes() + 1, static_cast<size_t>(n - 1)) == 0) {
      return static_cast<int>(at - begin) + 1;
    }
  }
  return 0;
}

LineText RemoveAt(const LineText& text, int16_t index, int16_t count) {
  if (count <= 0 || index > text.Length()) return text;
  LineText result = SliceWide(text, 1, index - 1);
  LineText tail = SliceWide(text, index + count, LineText::kCapacity);
  result.AppendBytes(tail.Bytes(), tail.Length());
  return result;
}

LineText InsertAt(const LineText& text, const LineText& piece, int16_t index) {
  LineText result = SliceWide(text, 1, index - 1);
  result.AppendBytes(piece.Bytes(), piece.Length());
  LineText tail = SliceWide(text, index, LineText::kCapacity);
  result.AppendBytes(tail.Bytes(), tail.Length());
  return result;
}

LineText Extend(const LineText& text, const LineText& piece) {
  LineText result = text;
  result.AppendBytes(piece.Bytes(), piece.Length());
  return result;
}

bool Equals(const LineText& a, const LineText& b) {
  return a.Length() == b.Length() &&
         std::memcmp(a.Bytes(), b.Bytes(), static_cast<size_t>(a.Length())) == 0;
}

}  // namespace b3d
