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
///   ESC [ params intermediates final CSI: cursor and function keys, with or
///                                    without modifiers (ESC [ 1 ; 5 A)
///   ESC [ [ letter                   the Linux console's F1 to F5
///   ESC O params intermediates final SS3: keypad and function keys, also
///                                    with modifiers (ESC O 1 ; 2 Q, ESC O 5 P)
///   ESC and a printable byte, DEL,   Alt with that key; a UTF-8 character
///     the erase byte or a byte of    counts whole, as one key
///     128-255
///   ESC ESC                          Esc, then the second ESC is read anew,
///                                    unless a CSI or SS3 follows it: then
///                                    the whole is Alt with that key
///                                    (ESC ESC [ A, Alt+Up in rxvt)
///   ESC and another control byte     Esc, then that key (Enter, Ctrl-Z...)
///   the terminal's erase byte        Backspace (8)
/// A byte that cannot continue a sequence ends it and is decoded anew.
/// Where keys come as events rather than bytes, ESC begins nothing: it is
/// Esc at once, whatever follows.
class KeyDecoder {
 public:
  explicit KeyDecoder(uint8_t erase = 127, bool escape_sequences = true)
      : erase_(erase), escape_sequences_(escape_sequences) {}

  /// Decodes one byte. Sets `again` when the byte was not taken and must be
  /// fed once more.
  int Feed(uint8_t byte, bool& again);
  /// Nothing followed in time: a lone ESC is Esc, a cut sequence is dropped.
  /// After ESC ESC the first is Esc, and the second waits for its own rest:
  /// call again while InSequence().
  int Timeout();
  bool InSequence() const { return state_ != State::kIdle; }
  void Reset() { state_ = State::kIdle; }

 private:
  enum class State : uint8_t {
    kIdle,
    kEscape,
    kEscapeEscape,
    kCsi,
    kCsiFirst,
    kLinuxFunction,
    kAltCharacter,
  };

  int FeedIdle(uint8_t byte);
  int FeedEscape(uint8_t byte, bool& again);
  int FeedEscapeEscape(uint8_t byte, bool& again);
  int FeedCsi(uint8_t byte, bool& again);
  int FeedAltCharacter(uint8_t byte, bool& again);
  int Done(int key) {
    state_ = State::kIdle;
    return key;
  }

  uint8_t erase_;
  bool escape_sequences_;
  State state_ = State::kIdle;
  // The UTF-8 character that follows an Alt: its bytes so far.
  uint8_t character_[4] = {};
  int character_length_ = 0;
};

}  // namespace b3d
