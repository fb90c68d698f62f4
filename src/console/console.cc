#include "console/console.h"

#include <cstring>

#include "text/control_codes.h"

namespace b3d {

bool Console::Start() {
  if (!terminal_.Start()) return false;
  host::ScreenSize size = terminal_.Size();
  screen_.SetSize(size.columns, size.rows);
  decoder_ = KeyDecoder(terminal_.EraseCharacter());
  typed_ahead_ = terminal_.TypedAhead();
  terminal_.ClearBreak();
  screen_.NoBlinking();  // as the PC's console start cleared the blink bit
  started_ = true;
  return true;
}

void Console::Clear() {
  ServiceEvents();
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
  ServiceEvents();
  ShowOutput();
}

void Console::ShowOutput() {
  int length = output_length_;
  output_length_ = 0;
  for (int i = 0; i < length; ++i) screen_.Put(output_[i]);
  screen_.Flush();
  BreakCheck();
}

void Console::BreakCheck() {
  if (!terminal_.BreakPending()) return;
  terminal_.ClearBreak();
  DropKeysInHand();
  terminal_.DiscardTypedAhead();
  static const uint8_t kShown[] = {'^', 'C', kCr, kLf};
  for (uint8_t code : kShown) screen_.Put(code);
  screen_.Flush();
  ctrl_c_.OnCtrlC();
}

// A continue or a resize: the terminal may show anything by now, so the
// whole screen is drawn anew from the model, at the size the terminal has.
void Console::ServiceEvents() {
  unsigned events = terminal_.TakeEvents();
  if (events == 0) return;
  if ((events & host::Terminal::kContinued) != 0) {
    terminal_.Resume();
    screen_.NoBlinking();
  }
  host::ScreenSize size = terminal_.Size();
  screen_.Resize(size.columns, size.rows);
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

// What the shell's settings made of Enter before the start is an LF.
int Console::DecodeBuffered() {
  while (bytes_next_ < bytes_count_) {
    uint8_t byte = bytes_[bytes_next_];
    if (typed_ahead_ > 0 && byte == kLf) byte = kCr;
    bool again = false;
    int key = decoder_.Feed(byte, again);
    if (!again) {
      ++bytes_next_;
      if (typed_ahead_ > 0) --typed_ahead_;
    }
    if (key != kNoKey) return key;
  }
  return kNoKey;
}

// Waits for bytes: their count, or what else ended the wait. An event is
// dealt with at once: the screen is drawn anew.
int Console::WaitForKeys(int timeout_ms) {
  screen_.Flush();
  int got = terminal_.ReadKeys(bytes_, sizeof bytes_, timeout_ms);
  bytes_next_ = 0;
  bytes_count_ = got > 0 ? got : 0;
  if (got == host::Terminal::kEvent) ServiceEvents();
  return got;
}

// kNoKey when a break is pending. A lone Esc is one only when its wait ran
// out; after an event the wait begins anew.
int Console::NextKey() {
  for (;;) {
    int key = DecodeBuffered();
    if (key != kNoKey) return key;
    bool in_sequence = decoder_.InSequence();
    int got = WaitForKeys(in_sequence ? kEscapeTimeoutMs : -1);
    if (got > 0) continue;
    if (got == host::Terminal::kBreak) return kNoKey;
    if (got == host::Terminal::kTimedOut && in_sequence) return decoder_.Timeout();
  }
}

void Console::DropKeysInHand() {
  bytes_count_ = bytes_next_ = 0;
  typed_ahead_ = 0;
  decoder_.Reset();
}

int Console::ReadAsFile(uint8_t* buffer, int capacity) {
  was_source_ = true;
  ServiceEvents();
  while (!piece_ready_ && !data_ended_) SourceKey();
  if (!piece_ready_) return 0;
  int count = piece_length_ - piece_handed_;
  if (count > capacity) count = capacity;
  std::memcpy(buffer, piece_ + piece_handed_, static_cast<size_t>(count));
  piece_handed_ += count;
  if (piece_handed_ == piece_length_) {
    piece_length_ = piece_handed_ = 0;
    piece_ready_ = false;
  }
  return count;
}

// One key of the terminal as a source. Bytes come in as typed or pasted;
// escape sequences and control keys that mean nothing here are dropped as
// the line editor drops them. Tab is data: objects separate their numbers
// with it, and a pasted one must come out whole.
void Console::SourceKey() {
  int key = NextKey();
  BreakCheck();
  if (key == kNoKey) return;
  bool after_cr = after_cr_;
  after_cr_ = false;
  switch (key) {
    case kCr:
      after_cr_ = true;
      EndSourceLine();
      return;
    case kLf:
      if (!after_cr) EndSourceLine();
      return;
    case kBackspace:
      TakeBackFromPiece();
      return;
    case kEsc:
      while (piece_length_ > 0) TakeBackFromPiece();
      return;
    case kCtrlZ:
      EndOfData();
      return;
    case kCtrlD:
      if (piece_length_ == 0 && !line_continues_) EndOfData();
      return;
    default:
      if ((key < 32 && key != kTab) || key > 255) return;
      piece_[piece_length_++] = static_cast<uint8_t>(key);
      screen_.Put(static_cast<uint8_t>(key));
      if (piece_length_ == kPieceSize) {
        piece_ready_ = true;
        line_continues_ = true;
      }
  }
}

void Console::EndSourceLine() {
  screen_.Put(kCr);
  screen_.Put(kLf);
  piece_[piece_length_++] = kCr;
  piece_[piece_length_++] = kLf;
  piece_ready_ = true;
  line_continues_ = false;
}

void Console::TakeBackFromPiece() {
  if (piece_length_ == 0) return;
  --piece_length_;
  screen_.Put(kBackspace);
  screen_.Put(' ');
  screen_.Put(kBackspace);
}

// Ctrl-Z, or Ctrl-D at the start of a line: the text before it on its line
// is the last line. Nothing typed or pasted behind it is left for the shell.
void Console::EndOfData() {
  data_ended_ = true;
  piece_ready_ = piece_length_ > 0;
  if (screen_.Column() != 1) {
    screen_.Put(kCr);
    screen_.Put(kLf);
  }
  terminal_.DiscardTypedAhead();
  DrainPaste();
}

// The rest of a paste may still be on its way: what arrives before the
// terminal has been quiet for a moment goes too.
void Console::DrainPaste() {
  for (int round = 0; round < kDrainRounds; ++round) {
    int got = WaitForKeys(kPasteQuietMs);
    if (got == host::Terminal::kTimedOut || got == host::Terminal::kBreak) break;
  }
  DropKeysInHand();
  terminal_.DiscardTypedAhead();
}

void Console::WriteAsFile(const uint8_t* bytes, int count) {
  ServiceEvents();
  for (int i = 0; i < count; ++i) screen_.Put(bytes[i]);
  screen_.Flush();
  BreakCheck();
}

// The end waits for nothing: a continue in the background leaves the
// terminal to the foreground.
void Console::Close() {
  if (!started_ || closed_) return;
  ShowOutput();
  if (was_source_) terminal_.DiscardTypedAhead();
  closed_ = true;
  terminal_.Restore();
}

}  // namespace b3d
