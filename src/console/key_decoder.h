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
/// go in one at a time, and EndOfKey() says that nothing more of the key
/// comes. A terminal sends a key's bytes at once, so the reader calls it
/// at the end of each read that did not fill its buffer.
///   ESC alone (then nothing)         Esc (27)
///   ESC [ params intermediates final CSI: cursor and function keys, with or
///                                    without modifiers (ESC [ 1 ; 5 A)
///   ESC [ [ letter                   the Linux console's F1 to F5
///   ESC O params intermediates final SS3: keypad and function keys, also
///                                    with modifiers (ESC O 1 ; 2 Q, ESC O 5 P)
///   ESC and any other byte           Alt with that key, Enter, Tab and the
///                                    erase key included; a UTF-8 character
///                                    counts whole, as one key
///   ESC ESC                          Alt with Esc, unless a CSI or SS3
///                                    follows it: then the whole is Alt with
///                                    that key (ESC ESC [ A, Alt+Up in rxvt)
///   the terminal's erase byte        Backspace (8)
/// A byte that cannot continue a sequence ends it and is decoded anew; so
/// does a byte after ESC [, ESC O or ESC ESC that cannot end one.
/// Where keys come as events rather than bytes, ESC begins nothing: it is
/// Esc at once, whatever follows.
class KeyDecoder {
 public:
  explicit KeyDecoder(uint8_t erase = 127, bool escape_sequences = true)
      : erase_(erase), escape_sequences_(escape_sequences) {}

  /// Decodes one byte. Sets `again` when the byte was not taken and must be
  /// fed once more.
  int Feed(uint8_t byte, bool& again);
  /// Nothing more of this key comes: a lone ESC is Esc; anything else begun
  /// is a key without a code (Alt with [ or O, a cut sequence).
  int EndOfKey();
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
  int FeedEscape(uint8_t byte);
  int FeedEscapeEscape(uint8_t byte, bool& again);
  int FeedCsi(uint8_t byte, bool& again);
  int FeedAltCharacter(uint8_t byte, bool& again);
  int Done(int key) {
    state_ = State::kIdle;
    return key;
  }

  uint8_t erase_;  // decoded as Backspace
  bool escape_sequences_;
  State state_ = State::kIdle;
  // The UTF-8 character that follows an Alt: its bytes so far.
  uint8_t character_[4] = {};
  int character_length_ = 0;
};

}  // namespace b3d
