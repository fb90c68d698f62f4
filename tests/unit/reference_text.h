#pragma once

// The text operations the mirror rules are written down in, for the
// reference model of the rules' tests: plain copies, no speed. Index and
// count are signed 16-bit values, as they are written down; results over
// 255 characters are cut to their first 255.

#include <cstdint>
#include <cstring>

#include "text/line_text.h"

namespace b3d {

/// Position of the first occurrence of `needle`; 0 when there is none or
/// either text is empty.
inline int Locate(const LineText& text, const LineText& needle) {
  const int n = needle.Length();
  if (n == 0 || n > text.Length()) return 0;
  for (int at = 1; at + n - 1 <= text.Length(); ++at) {
    if (std::memcmp(text.Bytes() + at - 1, needle.Bytes(), static_cast<size_t>(n)) == 0) return at;
  }
  return 0;
}

/// `text` followed by as much of `piece` as fits.
inline LineText Extend(const LineText& text, const LineText& piece) {
  LineText result = text;
  result.AppendBytes(piece.Bytes(), piece.Length());
  return result;
}

// The arithmetic is done in int, so that index + count and index - 1 never
// wrap around for extreme 16-bit arguments.

/// `text` without the `count` characters that begin at `index`:
/// Slice (text, 1, index - 1), then Slice (text, index + count, 255).
inline LineText RemoveAt(const LineText& text, int16_t index, int16_t count) {
  if (count <= 0 || index > text.Length()) return text;
  int front = index - 1 < 0 ? 0 : index - 1;
  int tail = index + count < 1 ? 1 : index + count;
  LineText result = Slice(text, 1, static_cast<int16_t>(front));
  if (tail > text.Length()) return result;
  return Extend(result, Slice(text, static_cast<int16_t>(tail), LineText::kCapacity));
}

/// `piece` put in front of the character at `index`.
inline LineText InsertAt(const LineText& text, const LineText& piece, int16_t index) {
  int front = index - 1 < 0 ? 0 : index - 1;
  if (front > text.Length()) front = text.Length();
  LineText result = Extend(Slice(text, 1, static_cast<int16_t>(front)), piece);
  if (front == text.Length()) return result;
  return Extend(result, Slice(text, static_cast<int16_t>(front + 1), LineText::kCapacity));
}

/// Same length and the same byte at every position.
inline bool Equals(const LineText& a, const LineText& b) {
  return a.Length() == b.Length() &&
         std::memcmp(a.Bytes(), b.Bytes(), static_cast<size_t>(a.Length())) == 0;
}

}  // namespace b3d
