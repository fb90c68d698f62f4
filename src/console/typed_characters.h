#pragma once

#include <cstdint>

#include "text/utf8.h"

namespace b3d {

/// Gathers typed bytes of 128-255 into characters: a valid UTF-8 sequence
/// of 2, 3 or 4 bytes is one character; any other byte is a character of
/// its own, and so is every byte where keys type no UTF-8. Each character
/// completed goes to `take(bytes, count)`.
class TypedCharacters {
 public:
  /// Whether bytes may be UTF-8 sequences; true until told.
  void Group(bool group) { group_ = group; }

  /// A byte that continues the sequence in hand waits with it until it is
  /// whole; a byte that cannot lets the bytes in hand go first, each on its
  /// own.
  template <typename Take>
  void Feed(uint8_t byte, Take&& take) {
    if (pending_length_ > 0) {
      pending_[pending_length_] = byte;
      if (Utf8ValidSoFar(pending_, pending_length_ + 1)) {
        if (++pending_length_ == Utf8SequenceLength(pending_[0])) Finish(take);
        return;
      }
      Finish(take);
    }
    if (group_ && Utf8SequenceLength(byte) > 0) {
      pending_[0] = byte;
      pending_length_ = 1;
      return;
    }
    take(&byte, 1);
  }

  /// Lets the bytes in hand go: whole when they are a whole character,
  /// otherwise each on its own.
  template <typename Take>
  void Finish(Take&& take) {
    int count = pending_length_;
    pending_length_ = 0;
    if (count == 0) return;
    if (Utf8SequenceAt(pending_, count) == count) {
      take(pending_, count);
      return;
    }
    for (int i = 0; i < count; ++i) take(&pending_[i], 1);
  }

  void Reset() { pending_length_ = 0; }

 private:
  uint8_t pending_[4] = {};
  int pending_length_ = 0;
  bool group_ = true;
};

}  // namespace b3d
