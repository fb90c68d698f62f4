#include "console/console.h"

namespace b3d {
namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;

}  // namespace

bool Console::Start() {
  if (!terminal_.Start()) return false;
  host::ScreenSize size = terminal_.Size();
  screen_.SetSize(size.columns, size.rows);
  decoder_ = KeyDecoder(terminal_.EraseCharacter());
  terminal_.ClearBreak();
  started_ = true;
  return true;
}

void Console::Clear() {
  screen_.Clear();
  screen_.Flush();
}

void Console::WriteLine(const LineText& text) {
  for (int i = 1; i <= text.Length(); ++i) WriteCharacter(text.At(i));
  WriteCharacter(kCr);
  WriteCharacter(kLf);
  HandOver();
}

void Console::WriteCharacter(uint8_t code) {
  output_[output_length_++] = code;
  if (output_length_ == kBufferSize) HandOver();
}

void Console::HandOver() {
  if (cursor_unknown_) LearnCursor();
  int length = output_length_;
  output_length_ = 0;
  for (int i = 0; i < length; ++i) screen_.Put(output_[i]);
  screen_.Flush();
  BreakCheck();
}

void Console::BreakCheck() {
  if (!terminal_.BreakPending()) return;
  terminal_.ClearBreak();
  bytes_count_ = bytes_next_ = 0;
  kept_count_ = kept_next_ = 0;
  decoder_.Reset();
  terminal_.DiscardTypedAhead();
  static const uint8_t kShown[] = {'^', 'C', kCr, kLf};
  for (uint8_t code : kShown) screen_.Put(code);
  screen_.Flush();
  ctrl_c_.OnCtrlC();
}

void Console::ReadLine(LineText& line) {
  editor_.Begin();
  for (;;) {
    int key = NextKey();
    BreakCheck();
    if (key == kNoKey) continue;
    bool finished = editor_.Key(key);
    screen_.Flush();
    if (finished) break;
  }
  line = Slice(editor_.Line(), 1, LineText::kCapacity);
}

int Console::DecodeBuffered() {
  while (bytes_next_ < bytes_count_) {
    bool again = false;
    int key = decoder_.Feed(bytes_[bytes_next_], again);
    if (!again) ++bytes_next_;
    if (key != kNoKey) return key;
  }
  return kNoKey;
}

// False when the wait ended without bytes: time ran out or a break came.
bool Console::WaitForKeys(int timeout_ms) {
  int got = terminal_.ReadKeys(bytes_, sizeof bytes_, timeout_ms);
  bytes_next_ = 0;
  bytes_count_ = got > 0 ? got : 0;
  return got > 0;
}

int Console::NextKey() {
  if (kept_next_ < kept_count_) return kept_[kept_next_++];
  for (;;) {
    int key = DecodeBuffered();
    if (key == kCursorReport) continue;  // a late answer: nothing to do
    if (key != kNoKey) return key;
    bool in_sequence = decoder_.InSequence();
    if (WaitForKeys(in_sequence ? kEscapeTimeoutMs : -1)) continue;
    if (terminal_.BreakPending()) return kNoKey;
    if (in_sequence) return decoder_.Timeout();
  }
}

void Console::Keep(int key) {
  if (kept_next_ == kept_count_) kept_next_ = kept_count_ = 0;
  if (kept_count_ < static_cast<int>(sizeof kept_ / sizeof kept_[0])) kept_[kept_count_++] = key;
}

// Asks the terminal where its cursor stands. Keys that arrive before the
// answer are kept as typed ahead; a terminal that never answers leaves the
// cursor where the model has it.
void Console::LearnCursor() {
  cursor_unknown_ = false;
  screen_.RequestCursorPosition();
  decoder_.ExpectCursorReport(true);
  for (;;) {
    int key = DecodeBuffered();
    if (key == kCursorReport) {
      screen_.CursorMovedTo(decoder_.ReportedRow(), decoder_.ReportedColumn());
      break;
    }
    if (key != kNoKey) {
      Keep(key);
      continue;
    }
    if (!WaitForKeys(decoder_.InSequence() ? kEscapeTimeoutMs : kCursorReportTimeoutMs)) {
      if (!decoder_.InSequence()) break;
      Keep(decoder_.Timeout());
    }
  }
  decoder_.ExpectCursorReport(false);
}

void Console::Close() {
  if (!started_ || closed_) return;
  HandOver();
  closed_ = true;
  terminal_.Restore();
}

}  // namespace b3d
