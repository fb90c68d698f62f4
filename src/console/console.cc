// The console behind the dialogue. Its parts, in order:
// - the start, and the dialogue's output: Clear, WriteLine, WriteCharacter
//   into the output buffer, Flush and ShowOutput onto the screen model;
// - the break check and the events (a continue, a resize), which every
//   step looks at: the Break shows "^C", an event draws the screen anew;
// - the dialogue's input: ReadLine through the line editor, fed one key at
//   a time by NextKey from the decoded bytes of WaitForKeys;
// - the terminal as a source: ReadAsFile hands on the pieces that SourceKey
//   and SourceCharacter make of the keys, until EndOfData; DrainPaste drops
//   the rest of a paste;
// - the terminal as a target: WriteAsFile;
// - the end: Close shows what is left and puts the terminal back.
// Every step runs ServiceEvents before it draws and BreakCheck after, so
// the screen model and the terminal agree at each stop.
#include "console/console.h"

#include <cassert>
#include <cstring>

#include "text/control_codes.h"

namespace b3d {

using host::Stop;

namespace {

host::IoResult Stopped(Stop stop) {
  host::IoResult result;
  result.stop = stop;
  return result;
}

}  // namespace

host::StartResult Console::Start() {
  host::StartResult started = terminal_.Start();
  if (started != host::StartResult::kStarted) return started;
  host::ScreenSize size = terminal_.Size();
  screen_.SetSize(size.columns, size.rows);
  decoder_ = KeyDecoder(terminal_.EraseCharacter(), terminal_.EscapeBeginsSequences());
  editor_.GroupUtf8(terminal_.TypesUtf8());
  source_in_hand_.Group(terminal_.TypesUtf8());
  typed_ahead_ = terminal_.TypedAhead();
  terminal_.ClearBreak();
  screen_.NoBlinking();  // as the PC's console start cleared the blink bit
  started_ = true;
  return started;
}

Stop Console::Clear() {
  if (Stop stop = ServiceEvents(); stop != Stop::kNone) return stop;
  screen_.Clear();
  screen_.Flush();
  return Stop::kNone;
}

Stop Console::WriteLine(const LineText& text) {
  for (int i = 1; i <= text.Length(); ++i) {
    if (Stop stop = WriteCharacter(text.At(i)); stop != Stop::kNone) return stop;
  }
  if (Stop stop = WriteCharacter(kCr); stop != Stop::kNone) return stop;
  if (Stop stop = WriteCharacter(kLf); stop != Stop::kNone) return stop;
  return Flush();
}

// A full buffer is flushed at once. A flush that meets a stop keeps what it
// holds, the buffer may be full, and so nothing may be written after a stop.
Stop Console::WriteCharacter(uint8_t code) {
  assert(output_length_ < kBufferSize);
  output_[output_length_++] = code;
  return output_length_ == kBufferSize ? Flush() : Stop::kNone;
}

Stop Console::Flush() {
  if (Stop stop = ServiceEvents(); stop != Stop::kNone) return stop;
  return ShowOutput();
}

Stop Console::ShowOutput() {
  int length = output_length_;
  output_length_ = 0;
  for (int i = 0; i < length; ++i) screen_.Put(output_[i]);
  screen_.Flush();
  return BreakCheck();
}

Stop Console::BreakCheck() {
  if (!terminal_.BreakPending()) return Stop::kNone;
  terminal_.ClearBreak();
  if (Stop stop = DrainPaste(); stop != Stop::kNone) return stop;
  static const uint8_t kShown[] = {'^', 'C', kCr, kLf};
  for (uint8_t code : kShown) screen_.Put(code);
  screen_.Flush();
  return Stop::kBreak;
}

// A continue or a resize: the terminal may show anything by now, so the
// whole screen is drawn anew from the model, at the size the terminal has.
Stop Console::ServiceEvents() {
  unsigned events = terminal_.TakeEvents();
  if (events == 0) return Stop::kNone;
  if ((events & host::Terminal::kContinued) != 0) {
    if (Stop stop = terminal_.Resume(); stop != Stop::kNone) return stop;
    screen_.NoBlinking();
  }
  host::ScreenSize size = terminal_.Size();
  screen_.Resize(size.columns, size.rows);
  return Stop::kNone;
}

// At the end, a continue or a resize that no step has seen (the conversion
// makes none): the terminal shows what the shell wrote meanwhile, so the
// last output goes onto the screen drawn anew. Only in the foreground: the
// end waits for nothing, and the settings found are put back right after.
void Console::RedrawAfterEvents() {
  if (terminal_.TakeEvents() == 0 || !terminal_.InForeground()) return;
  host::ScreenSize size = terminal_.Size();
  screen_.Resize(size.columns, size.rows);
}

Stop Console::ReadLine(LineText& line) {
  editor_.Begin();
  for (;;) {
    int key = kNoKey;
    if (Stop stop = NextKey(key); stop != Stop::kNone) return stop;
    if (Stop stop = BreakCheck(); stop != Stop::kNone) return stop;
    if (key == kNoKey) continue;
    bool finished = editor_.Key(key);
    screen_.Flush();
    if (finished) break;
  }
  line = Slice(editor_.Line(), 1, LineText::kCapacity);
  return Stop::kNone;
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

// Waits for bytes: `got` is their count, or what else ended the wait. An
// event is dealt with at once: the screen is drawn anew.
Stop Console::WaitForKeys(int timeout_ms, int& got) {
  screen_.Flush();
  got = terminal_.ReadKeys(bytes_, sizeof bytes_, timeout_ms);
  bytes_next_ = 0;
  bytes_count_ = got > 0 ? got : 0;
  if (got > 0) read_filled_ = got == static_cast<int>(sizeof bytes_);
  if (got == host::Terminal::kTerminated) return Stop::kTermination;
  if (got == host::Terminal::kEvent) return ServiceEvents();
  return Stop::kNone;
}

// `key` is kNoKey when a break is pending. A terminal sends the bytes of a
// key at once, so a key begun at the end of a read ends there (an Esc typed
// alone, however soon the next key follows), unless the read filled the
// buffer: then its rest is waited for a moment. After an event the wait
// begins anew.
Stop Console::NextKey(int& key) {
  for (;;) {
    key = DecodeBuffered();
    if (key != kNoKey) return Stop::kNone;
    bool in_sequence = decoder_.InSequence();
    if (in_sequence && !read_filled_) {
      key = decoder_.EndOfKey();
      return Stop::kNone;
    }
    int got = 0;
    if (Stop stop = WaitForKeys(in_sequence ? kKeyRestTimeoutMs : -1, got); stop != Stop::kNone) {
      return stop;
    }
    if (got > 0) continue;
    if (got == host::Terminal::kBreak) return Stop::kNone;
    if (got == host::Terminal::kTimedOut && in_sequence) {
      key = decoder_.EndOfKey();
      return Stop::kNone;
    }
  }
}

void Console::DropKeysInHand() {
  bytes_count_ = bytes_next_ = 0;
  read_filled_ = false;
  typed_ahead_ = 0;
  decoder_.Reset();
}

host::IoResult Console::ReadAsFile(uint8_t* buffer, int capacity) {
  if (terminal_.TerminationPending()) return host::kTerminated;
  was_source_ = true;
  if (Stop stop = ServiceEvents(); stop != Stop::kNone) return Stopped(stop);
  while (ready_handed_ == ready_length_ && !data_ended_) {
    if (Stop stop = SourceKey(); stop != Stop::kNone) return Stopped(stop);
  }
  if (ready_handed_ == ready_length_) return {};
  int end = ready_handed_ < first_piece_end_ ? first_piece_end_ : ready_length_;
  int count = end - ready_handed_ < capacity ? end - ready_handed_ : capacity;
  std::memcpy(buffer, ready_ + ready_handed_, static_cast<size_t>(count));
  ready_handed_ += count;
  if (ready_handed_ == ready_length_) ready_length_ = ready_handed_ = first_piece_end_ = 0;
  return {count};
}

// One key of the terminal as a source. Bytes come in as typed or pasted;
// escape sequences and control keys that mean nothing here are dropped as
// the line editor drops them. Tab is data: objects separate their numbers
// with it, and a pasted one must come out whole.
Stop Console::SourceKey() {
  int key = kNoKey;
  if (Stop stop = NextKey(key); stop != Stop::kNone) return stop;
  if (Stop stop = BreakCheck(); stop != Stop::kNone) return stop;
  if (key == kNoKey) return Stop::kNone;
  bool after_cr = after_cr_;
  after_cr_ = false;
  auto take = [this](const uint8_t* bytes, int count) { SourceCharacter(bytes, count); };
  if (key >= 0x80 && key <= 0xFF) {
    source_in_hand_.Feed(static_cast<uint8_t>(key), take);
    return Stop::kNone;
  }
  source_in_hand_.Finish(take);
  switch (key) {
    case kCr:
      after_cr_ = true;
      EndSourceLine();
      return Stop::kNone;
    case kLf:
      if (!after_cr) EndSourceLine();
      return Stop::kNone;
    case kBackspace:
      TakeBackFromText();
      return Stop::kNone;
    case kEsc:
      while (text_characters_ > 0) TakeBackFromText();
      return Stop::kNone;
    case kCtrlZ:
      return EndOfData();
    case kCtrlD:
      if (text_length_ == 0 && !line_continues_) return EndOfData();
      return Stop::kNone;
    default:
      if ((key < 32 && key != kTab) || key > 255) return Stop::kNone;
      uint8_t byte = static_cast<uint8_t>(key);
      SourceCharacter(&byte, 1);
      return Stop::kNone;
  }
}

// A character that would not fit lets the piece go first; a full piece
// goes at once.
void Console::SourceCharacter(const uint8_t* bytes, int count) {
  if (text_length_ + count > kPieceSize) {
    MakeReady(false);
    line_continues_ = true;
  }
  std::memcpy(text_ + text_length_, bytes, static_cast<size_t>(count));
  text_length_ += count;
  text_sizes_[text_characters_++] = static_cast<uint8_t>(count);
  screen_.PutCharacter(bytes, count);
  if (text_length_ == kPieceSize) {
    MakeReady(false);
    line_continues_ = true;
  }
}

void Console::EndSourceLine() {
  screen_.Put(kCr);
  screen_.Put(kLf);
  MakeReady(true);
  line_continues_ = false;
}

void Console::MakeReady(bool with_line_end) {
  assert(ready_length_ + text_length_ + (with_line_end ? 2 : 0) <= kReadySize);
  if (ready_length_ > 0 && first_piece_end_ == 0) first_piece_end_ = ready_length_;
  std::memcpy(ready_ + ready_length_, text_, static_cast<size_t>(text_length_));
  ready_length_ += text_length_;
  if (with_line_end) {
    ready_[ready_length_++] = kCr;
    ready_[ready_length_++] = kLf;
  }
  text_length_ = text_characters_ = 0;
}

void Console::TakeBackFromText() {
  if (text_characters_ == 0) return;
  text_length_ -= text_sizes_[--text_characters_];
  screen_.TakeBack();
}

// Ctrl-Z, or Ctrl-D at the start of a line: the text before it on its line
// is the last line. Nothing typed or pasted behind it is left for the shell.
Stop Console::EndOfData() {
  data_ended_ = true;
  if (text_length_ > 0) MakeReady(false);
  if (screen_.Column() != 1) {
    screen_.Put(kCr);
    screen_.Put(kLf);
  }
  return DrainPaste();
}

// The rest of a paste may still be on its way: what arrives before the
// terminal has been quiet for a moment goes too. A paste is waited for once
// in a run; afterwards what waits is thrown away at once.
Stop Console::DrainPaste() {
  screen_.Flush();
  DropKeysInHand();
  if (drained_) {
    terminal_.DiscardTypedAhead();
    return Stop::kNone;
  }
  drained_ = true;
  return terminal_.DiscardPaste(kPasteQuietMs, kPasteLimitMs);
}

host::IoResult Console::WriteAsFile(const uint8_t* bytes, int count) {
  if (terminal_.TerminationPending()) return host::kTerminated;
  if (Stop stop = ServiceEvents(); stop != Stop::kNone) return Stopped(stop);
  for (int i = 0; i < count; ++i) screen_.Put(bytes[i]);
  screen_.Flush();
  if (Stop stop = BreakCheck(); stop != Stop::kNone) return Stopped(stop);
  return {count};
}

// The end waits for nothing: a continue in the background leaves the
// terminal to the foreground. An end in the middle of a line (a name half
// typed) leaves the shell a line of its own.
Stop Console::Close() {
  if (!started_ || closed_) return Stop::kNone;
  RedrawAfterEvents();
  Stop stop = ShowOutput();
  if (screen_.Column() != 1) {
    screen_.Put(kCr);
    screen_.Put(kLf);
    screen_.Flush();
  }
  // What still comes from the terminal (the rest of a paste behind the
  // names, keys typed during the conversion) is no more the shell's than a
  // paste behind Ctrl-Z, whatever ends the run.
  if (terminal_.KeysWaiting()) {
    DrainPaste();
  } else if (was_source_) {
    terminal_.DiscardTypedAhead();
  }
  closed_ = true;
  terminal_.Restore();
  return stop;
}

}  // namespace b3d
