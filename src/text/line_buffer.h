#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>

#include "text/byte_words.h"

namespace b3d {

/// One line of an object, kept whole up to kCapacity bytes, with room for
/// what the line rules make of it. Offsets count from 0. Fixed storage, no
/// heap: the run owns one for the whole run.
class LineBuffer {
 public:
  /// The longest line that is read and mirrored whole.
  static constexpr int kCapacity = 65535;
  /// What the rules may add to a line: a sign in front of each of two
  /// arguments.
  static constexpr int kGrowth = 2;
  /// Room past the longest line and what the rules add to it: the rules
  /// load and store whole words past a line's end, whose bytes mean nothing.
  static constexpr int kSlack = 96;

  LineBuffer() = default;
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;

  int Length() const { return length_; }
  const uint8_t* Bytes() const { return bytes_; }
  uint8_t* Bytes() { return bytes_; }
  /// Free room up to kCapacity.
  int Room() const { return kCapacity - length_; }

  void Clear() { length_ = 0; }
  /// Appends `count` bytes; the caller keeps within Room().
  void AppendBytes(const uint8_t* bytes, int count) {
    assert(count >= 0 && count <= Room());
    CopyBytes(bytes_ + length_, bytes, count);
    length_ += count;
  }
  /// Puts `c` in front of the byte at `offset` (or at the end); a line
  /// grows by kGrowth at most past kCapacity.
  void InsertAt(int offset, uint8_t c) {
    assert(offset >= 0 && offset <= length_ && length_ < kCapacity + kGrowth);
    std::memmove(bytes_ + offset + 1, bytes_ + offset, static_cast<size_t>(length_ - offset));
    bytes_[offset] = c;
    ++length_;
  }
  /// After bytes were put in or taken out by hand.
  void SetLength(int length) {
    assert(length >= 0 && length <= kCapacity + kGrowth);
    length_ = length;
  }
  /// Takes out the byte at `offset`.
  void RemoveAt(int offset) {
    assert(offset >= 0 && offset < length_);
    std::memmove(bytes_ + offset, bytes_ + offset + 1, static_cast<size_t>(length_ - offset - 1));
    --length_;
  }

 private:
  int length_ = 0;
  // Zeroed once, so that the bytes loaded past a line are never undefined.
  uint8_t bytes_[kCapacity + kGrowth + kSlack] = {};
};

}  // namespace b3d
