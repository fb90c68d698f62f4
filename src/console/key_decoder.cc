#include "console/key_decoder.h"

#include "text/utf8.h"
#include "text/control_codes.h"

namespace b3d {
namespace {

bool Printable(uint8_t byte) { return byte >= 0x20 && byte <= 0x7e; }
bool Parameter(uint8_t byte) { return byte >= 0x30 && byte <= 0x3f; }
bool Intermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x2f; }
bool Final(uint8_t byte) { return byte >= 0x40 && byte <= 0x7e; }

}  // namespace

int KeyDecoder::Feed(uint8_t byte, bool& again) {
  again = false;
  switch (state_) {
    case State::kIdle:
      return FeedIdle(byte);
    case State::kEscape:
      return FeedEscape(byte);
    case State::kEscapeEscape:
      return FeedEscapeEscape(byte, again);
    case State::kCsiFirst:
      if (byte == '[') {
        state_ = State::kLinuxFunction;
        return kNoKey;
      }
      state_ = State::kCsi;
      return FeedCsi(byte, again);
    case State::kCsi:
      return FeedCsi(byte, again);
    case State::kLinuxFunction:
      if (Printable(byte)) return Done(kKeyWithoutCode);
      again = true;
      return Done(kKeyWithoutCode);
    case State::kAltCharacter:
      return FeedAltCharacter(byte, again);
  }
  return kNoKey;
}

int KeyDecoder::FeedIdle(uint8_t byte) {
  if (byte == kEsc && escape_sequences_) {
    state_ = State::kEscape;
    return kNoKey;
  }
  return byte == erase_ ? kBackspace : byte;
}

int KeyDecoder::FeedEscape(uint8_t byte) {
  switch (byte) {
    case '[':
      state_ = State::kCsiFirst;
      return kNoKey;
    case 'O':
      state_ = State::kCsi;
      return kNoKey;
    case kEsc:
      state_ = State::kEscapeEscape;
      return kNoKey;
    default:
      break;
  }
  if (Utf8SequenceLength(byte) > 0) {
    character_[0] = byte;
    character_length_ = 1;
    state_ = State::kAltCharacter;
    return kNoKey;
  }
  // Alt with any other key, Enter and Tab too, is that key's bytes at once.
  return Done(kKeyWithoutCode);
}

// Alt with Esc, unless the second ESC begins a sequence: then both go with
// it, as rxvt sends Alt with a cursor or function key.
int KeyDecoder::FeedEscapeEscape(uint8_t byte, bool& again) {
  if (byte == '[') {
    state_ = State::kCsiFirst;
    return kNoKey;
  }
  if (byte == 'O') {
    state_ = State::kCsi;
    return kNoKey;
  }
  again = true;
  return Done(kKeyWithoutCode);
}

int KeyDecoder::FeedCsi(uint8_t byte, bool& again) {
  if (Parameter(byte) || Intermediate(byte)) return kNoKey;
  if (Final(byte)) return Done(kKeyWithoutCode);
  again = true;
  return Done(kKeyWithoutCode);
}

// Alt with a UTF-8 character takes all of its bytes; a byte that cannot
// continue it ends the Alt key and is decoded anew.
int KeyDecoder::FeedAltCharacter(uint8_t byte, bool& again) {
  character_[character_length_] = byte;
  if (!Utf8ValidSoFar(character_, character_length_ + 1)) {
    again = true;
    return Done(kKeyWithoutCode);
  }
  if (++character_length_ == Utf8SequenceLength(character_[0])) return Done(kKeyWithoutCode);
  return kNoKey;
}

int KeyDecoder::EndOfKey() {
  switch (state_) {
    case State::kIdle:
      return kNoKey;
    case State::kEscape:
      return Done(kEsc);
    default:
      return Done(kKeyWithoutCode);
  }
}

}  // namespace b3d
