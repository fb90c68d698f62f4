#include "console/line_editor.h"

#include <cstring>

#include "text/utf8.h"
#include "text/control_codes.h"

namespace b3d {

void LineEditor::Begin() {
  length_ = 0;
  characters_ = 0;
  characters_in_hand_.Reset();
  recall_end_ = delivered_length_ < 0 ? 0 : delivered_length_ + 2;
}

bool LineEditor::Key(int key) {
  auto append = [this](const uint8_t* bytes, int count) { Append(bytes, count); };
  if (key >= 0x80 && key <= 0xFF) {
    characters_in_hand_.Feed(static_cast<uint8_t>(key), append);
    return false;
  }
  characters_in_hand_.Finish(append);
  if (key >= 32 && key <= 0x7F) {
    uint8_t byte = static_cast<uint8_t>(key);
    Append(&byte, 1);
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

void LineEditor::Append(const uint8_t* bytes, int count) {
  if (length_ + count > kLineLimit) return;
  std::memcpy(buffer_ + length_, bytes, static_cast<size_t>(count));
  length_ += count;
  sizes_[characters_++] = static_cast<uint8_t>(count);
  if (length_ > recall_end_) recall_end_ = length_;
  screen_.PutCharacter(bytes, count);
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
  int count = group_utf8_ ? Utf8SequenceAt(buffer_ + length_, recall_end_ - length_) : 1;
  if (count == 0) count = 1;
  if (length_ + count > kLineLimit) return false;
  sizes_[characters_++] = static_cast<uint8_t>(count);
  screen_.PutCharacter(buffer_ + length_, count);
  length_ += count;
  return true;
}

}  // namespace b3d
