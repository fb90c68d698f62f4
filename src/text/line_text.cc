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

void LineText::RemoveAt(int16_t index, int16_t count) {
  if (count <= 0 || index > length_) return;
  // Slice (text, 1, index - 1), then Slice (text, index + count, 255).
  int keep_front = index - 1 < 0 ? 0 : index - 1;
  int tail_start = index + count;  // 1-based, in int so it cannot wrap
  if (tail_start < 1) tail_start = 1;
  int tail_length = tail_start > length_ ? 0 : length_ - tail_start + 1;
  if (keep_front > length_) keep_front = length_;
  std::memmove(chars_ + keep_front, chars_ + tail_start - 1, static_cast<size_t>(tail_length));
  length_ = static_cast<uint8_t>(keep_front + tail_length);
  if (keep_front + tail_length > kCapacity) length_ = kCapacity;
}

void LineText::InsertAt(const LineText& piece, int16_t index) {
  int front = index - 1;
  if (front < 0) front = 0;
  if (front > length_) front = length_;
  int tail = length_ - front;
  int added = piece.length_;
  if (front + added > kCapacity) added = kCapacity - front;
  int kept_tail = tail;
  if (front + added + kept_tail > kCapacity) kept_tail = kCapacity - front - added;
  std::memmove(chars_ + front + added, chars_ + front, static_cast<size_t>(kept_tail));
  std::memcpy(chars_ + front, piece.chars_, static_cast<size_t>(added));
  length_ = static_cast<uint8_t>(front + added + kept_tail);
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

LineText RemoveAt(const LineText& text, int16_t index, int16_t count) {
  LineText result = text;
  result.RemoveAt(index, count);
  return result;
}

LineText InsertAt(const LineText& text, const LineText& piece, int16_t index) {
  LineText result = text;
  result.InsertAt(piece, index);
  return result;
}

LineText Extend(const LineText& text, const LineText& piece) {
  LineText result = text;
  result.Extend(piece);
  return result;
}

bool Equals(const LineText& a, const LineText& b) {
  return a.Length() == b.Length() &&
         std::memcmp(a.Bytes(), b.Bytes(), static_cast<size_t>(a.Length())) == 0;
}

}  // namespace b3d
