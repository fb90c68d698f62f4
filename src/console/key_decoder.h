#pragma once

#include <cstdint>

namespace b3d {

/// Keys as the line editor sees them: a character code 0-255, or one of
/// these, which have none.
enum : int {
  kNoKey = -1,          // nothing complete yet
  kKeyWithoutCode = 256,  // cursor, function, Alt keys: ignored whole
};

/// Turns the bytes a terminal sends into keys. A pure state machine: bytes
/// go in one at a time, and Timeout() says that nothing followed in time.
///   ESC alone (then nothing)         Esc (27)
///   ESC [ params intermediates final CSI: cursor and function keys
///   ESC [ [ letter                   the Linux console's F1 to F5
///   ESC O byte                       SS3: keypad and function keys
///   ESC and a printable byte         Alt with that key
///   the terminal's erase byte        Backspace (8)
/// A byte that cannot continue a sequence ends it and is decoded anew.
class KeyDecoder {
 public:
  explicit KeyDecoder(uint8_t erase = 127) : erase_(erase) {}

  /// Decodes one byte. Sets `again` when the byte was not taken and must be
  /// fed once more.
  int Feed(uint8_t byte, bool& again);
  /// Nothing followed in time: a lone ESC is Esc, a cut sequence is dropped.
  int Timeout();
  bool InSequence() const { return state_ != State::kIdle; }
  void Reset() { state_ = State::kIdle; }

 private:
  enum class State : uint8_t { kIdle, kEscape, kCsi, kCsiFirst, kLinuxFunction, kSs3 };

  int FeedIdle(uint8_t byte);
  int FeedEscape(uint8_t byte, bool& again);
  int FeedCsi(uint8_t byte, bool& again);
  int Done(int key) {
    state_ = State::kIdle;
    return key;
  }

  uint8_t erase_;
  State state_ = State::kIdle;
};

}  // namespace b3d
