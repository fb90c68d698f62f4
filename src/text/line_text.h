#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>

#include "text/byte_words.h"

namespace b3d {

/// A text of at most 255 eight-bit characters with its length kept beside
/// them, such as a typed name; positions count from 1. Fixed storage, no
/// heap. Copies move only the characters in use.
class LineText {
 public:
  static constexpr int kCapacity = 255;

  LineText() = default;
  /// From a NUL-terminated literal, cut to 255 characters.
  LineText(const char* literal);  // NOLINT: literals convert on purpose
  LineText(const LineText& other) { CopyFrom(other); }
  LineText& operator=(const LineText& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }

  /// The first `count` bytes at `bytes`, cut to 255.
  static LineText FromBytes(const uint8_t* bytes, int count);

  int Length() const { return length_; }
  /// The character at `position` (1 to Length()).
  uint8_t At(int position) const {
    assert(position >= 1 && position <= length_);
    return chars_[position - 1];
  }
  const uint8_t* Bytes() const { return chars_; }

  void Clear() { length_ = 0; }
  /// Appends one character; returns false, changing nothing, when full.
  bool Append(uint8_t c) {
    if (length_ == kCapacity) return false;
    chars_[length_++] = c;
    return true;
  }
  /// Appends as many of `count` bytes as fit.
  void AppendBytes(const uint8_t* bytes, int count) {
    int room = kCapacity - length_;
    if (count > room) count = room;
    if (count <= 0) return;
    CopyBytes(chars_ + length_, bytes, count);
    length_ = static_cast<uint8_t>(length_ + count);
  }

 private:
  void CopyFrom(const LineText& other);

  uint8_t length_ = 0;
  uint8_t chars_[kCapacity];  // only the first length_ are meaningful
};

/// The characters from `index` on, at most `count` of them. Index and
/// count are signed 16-bit values.
LineText Slice(const LineText& text, int16_t index, int16_t count);

}  // namespace b3d
