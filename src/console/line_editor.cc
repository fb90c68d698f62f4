#include "console/line_editor.h"

namespace b3d {
namespace {

constexpr int kCtrlA = 1;
constexpr int kCtrlD = 4;
constexpr int kCtrlF = 6;
constexpr int kBackspace = 8;
constexpr int kCr = 13;
constexpr int kLf = 10;
constexpr int kCtrlS = 19;
constexpr int kEsc = 27;

}  // namespace

void LineEditor::Begin() {
  length_ = 0;
  recall_end_ = delivered_length_ < 0 ? 0 : delivered_length_ + 2;
}

bool LineEditor::Key(int key) {
  switch (key) {
    case kBackspace:
    case kCtrlS:
      RemoveLast();
      return false;
    case kEsc:
    case kCtrlA:
      while (length_ > 0) RemoveLast();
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
      Echo(kCr);
      Echo(kLf);
      return true;
    default:
      // Other control codes and keys without a code leave no trace.
      if (key >= 32 && key <= 255) Append(static_cast<uint8_t>(key));
      return false;
  }
}

void LineEditor::Append(uint8_t code) {
  if (length_ >= kLineLimit) return;
  buffer_[length_++] = code;
  if (length_ > recall_end_) recall_end_ = length_;
  Echo(code);
}

void LineEditor::RemoveLast() {
  if (length_ == 0) return;
  --length_;
  Echo(kBackspace);
  Echo(' ');
  Echo(kBackspace);
}

// Recall stops at RecallEnd and at the CR or LF of an earlier line.
bool LineEditor::Recall() {
  if (length_ >= recall_end_ || length_ >= kLineLimit || buffer_[length_] < 32) return false;
  Echo(buffer_[length_]);
  ++length_;
  return true;
}

}  // namespace b3d
