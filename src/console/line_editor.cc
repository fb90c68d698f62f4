#include "console/line_editor.h"

#include <cstring>

#include "console/utf8.h"
#include "text/control_codes.h"

namespace b3d {

void LineEditor::Begin() {
  length_ = 0;
  characters_ = 0;
  pending_length_ = 0;
  recall_end_ = delivered_length_ < 0 ? 0 : delivered_length_ + 2;
}

bool LineEditor::Key(int key) {
  if (key >= 0x80 && key <= 0xFF) {
    Character(static_cast<uint8_t>(key));
    return false;
  }
  CommitPending();
  if (key >= 32 && key <= 0x7F) {
    Character(static_cast<uint8_t>(key));
    return false;
  }
  return ControlKey(key);
}

bool LineEditor::ControlKey(int key) {
  switch (key) {
    case kBackspace:
    case kCtrlS:
      RemoveLast();
      return false;
    case kEsc:
    case kCtrlA:
      while (characters_ > 0) RemoveLast();
      return false;
    case kCtrlD:
      Recall();
      return false;
    case kCtrlF:
      while (Recall()) {
      }
      return false;
    case kCr:
      buffer_[length_] = kCr;
      buffer_[length_ + 1] = kLf;
      delivered_length_ = length_;
      screen_.Put(kCr);
      screen_.Put(kLf);
      return true;
    default:
      // Other control codes and keys without a code leave no trace.
      return false;
  }
}

// A byte that continues the sequence in hand waits with it until it is
// whole; a byte that cannot lets the bytes in hand go as characters of
// their own.
void LineEditor::Character(uint8_t byte) {
  if (pending_length_ > 0) {
    pending_[pending_length_] = byte;
    if (Utf8ValidSoFar(pending_, pending_length_ + 1)) {
      if (++pending_length_ == Utf8SequenceLength(pending_[0])) CommitPending();
      return;
    }
    CommitPending();
  }
  if (Utf8SequenceLength(byte) > 0) {
    pending_[0] = byte;
    pending_length_ = 1;
    return;
  }
  Append(&byte, 1);
}

void LineEditor::CommitPending() {
  int count = pending_length_;
  pending_length_ = 0;
  if (count == 0) return;
  if (OneCellSequence(pending_, count) == count) {
    Append(pending_, count);
    return;
  }
  for (int i = 0; i < count; ++i) Append(&pending_[i], 1);
}

void LineEditor::Append(const uint8_t* bytes, int count) {
  if (length_ + count > kLineLimit) return;
  std::memcpy(buffer_ + length_, bytes, static_cast<size_t>(count));
  length_ += count;
  sizes_[characters_++] = static_cast<uint8_t>(count);
  if (length_ > recall_end_) recall_end_ = length_;
  Echo(bytes, count);
}

void LineEditor::Echo(const uint8_t* bytes, int count) {
  if (count == 1) {
    screen_.Put(bytes[0]);
  } else {
    screen_.PutGlyph(Utf8Decode(bytes, count));
  }
}

void LineEditor::RemoveLast() {
  if (characters_ == 0) return;
  length_ -= sizes_[--characters_];
  screen_.TakeBack();
}

// Recall stops at the end of what was typed before and at the CR or LF of an earlier line, and
// takes a UTF-8 character whole or not at all.
bool LineEditor::Recall() {
  if (length_ >= recall_end_ || length_ >= kLineLimit || buffer_[length_] < 32) return false;
  int count = OneCellSequence(buffer_ + length_, recall_end_ - length_);
  if (count == 0) count = 1;
  if (length_ + count > kLineLimit) return false;
  sizes_[characters_++] = static_cast<uint8_t>(count);
  Echo(buffer_ + length_, count);
  length_ += count;
  return true;
}

}  // namespace b3d
