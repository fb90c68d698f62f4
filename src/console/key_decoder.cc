#include "console/key_decoder.h"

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
      return FeedEscape(byte, again);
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
    case State::kSs3:
      if (Printable(byte)) return Done(kKeyWithoutCode);
      again = true;
      return Done(kKeyWithoutCode);
  }
  return kNoKey;
}

int KeyDecoder::FeedIdle(uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::kEscape;
    return kNoKey;
  }
  return byte == erase_ ? kBackspace : byte;
}

int KeyDecoder::FeedEscape(uint8_t byte, bool& again) {
  if (byte == '[') {
    state_ = State::kCsiFirst;
    return kNoKey;
  }
  if (byte == 'O') {
    state_ = State::kSs3;
    return kNoKey;
  }
  if (Printable(byte) || byte == 0x7f) return Done(kKeyWithoutCode);  // Alt and a key
  // ESC, then a control or 8-bit byte: the Esc was a key of its own.
  again = true;
  return Done(kEsc);
}

int KeyDecoder::FeedCsi(uint8_t byte, bool& again) {
  if (Parameter(byte) || Intermediate(byte)) return kNoKey;
  if (Final(byte)) return Done(kKeyWithoutCode);
  again = true;
  return Done(kKeyWithoutCode);
}

int KeyDecoder::Timeout() {
  if (state_ == State::kIdle) return kNoKey;
  return Done(state_ == State::kEscape ? int{kEsc} : int{kKeyWithoutCode});
}

}  // namespace b3d
