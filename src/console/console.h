#pragma once

#include <cstdint>

#include "console/key_decoder.h"
#include "console/line_editor.h"
#include "console/screen.h"
#include "console/typed_characters.h"
#include "files/terminal_file.h"
#include "host/stop.h"
#include "host/terminal.h"
#include "text/line_text.h"

namespace b3d {

/// The text screen and keyboard behind the dialogue. Its steps never fail,
/// but each returns the stop it met. The Break only sets a flag; the break
/// check after every key read and every flush of output acts on it: it
/// shows "^C" and the step returns Stop::kBreak. The termination, seen
/// while it waits, ends the step with Stop::kTermination.
///
/// It is also the file that a source or target on its own terminal reads or
/// writes, so the screen model always knows every cell. Typed text is shown
/// and taken back as the line editor does it (a UTF-8 character whole), and
/// handed on exactly as typed. A continue after a
/// stop from outside, or a resize, is seen at its next step, and the screen
/// is drawn anew from the model.
class Console final : public TerminalFile {
 public:
  static constexpr int kBufferSize = 128;
  /// How long a key cut by the end of a full read waits for its rest:
  /// long enough for a slow connection.
  static constexpr int kKeyRestTimeoutMs = 100;

  explicit Console(host::Terminal& terminal)
      : terminal_(terminal), screen_(terminal.Writer()), editor_(screen_) {}

  host::StartResult Start();
  host::Stop Clear();
  /// `text` and a line end, shown at once.
  host::Stop WriteLine(const LineText& text);
  /// A typed line: at most 126 bytes, none below code 32.
  host::Stop ReadLine(LineText& line);
  /// Shows what is still buffered, runs the break check once more and puts
  /// the terminal's settings back. Safe to call twice; the second time
  /// there is nothing left to stop.
  host::Stop Close();

  host::IoResult ReadAsFile(uint8_t* buffer, int capacity) override;
  host::IoResult WriteAsFile(const uint8_t* bytes, int count) override;

  const Screen& screen() const { return screen_; }

 private:
  static constexpr int kPieceSize = 128;
  // The end of a paste: nothing new for a moment. However long it goes on,
  // the program ends in time.
  static constexpr int kPasteQuietMs = 50;
  static constexpr int kPasteLimitMs = 5000;

  host::Stop WriteCharacter(uint8_t code);
  // Services the events and shows what was written.
  host::Stop Flush();
  host::Stop ShowOutput();
  host::Stop BreakCheck();
  host::Stop ServiceEvents();
  void RedrawAfterEvents();
  host::Stop NextKey(int& key);
  int DecodeBuffered();
  host::Stop WaitForKeys(int timeout_ms, int& got);
  void DropKeysInHand();
  host::Stop SourceKey();
  void SourceCharacter(const uint8_t* bytes, int count);
  void EndSourceLine();
  void TakeBackFromText();
  void MakeReady(bool with_line_end);
  host::Stop EndOfData();
  host::Stop DrainPaste();

  host::Terminal& terminal_;
  Screen screen_;
  LineEditor editor_;
  KeyDecoder decoder_;
  bool started_ = false;
  bool closed_ = false;
  uint8_t output_[kBufferSize];
  int output_length_ = 0;
  uint8_t bytes_[64];  // read from the terminal, not yet decoded
  int bytes_count_ = 0;
  int bytes_next_ = 0;
  bool read_filled_ = false;  // the last read filled bytes_: a key may go on
  int typed_ahead_ = 0;  // bytes still to decode that came before the start

  // The terminal as a source. The text of the line being typed, which
  // editing still reaches, and the bytes ready to be handed on: finished
  // lines with their CR LF, and pieces of a longer line. A piece holds at
  // most 128 bytes and ends between two characters, so a Backspace never
  // takes back half a character that went on. One key readies at most two
  // pieces: a full one, and a few bytes more with a line end.
  static constexpr int kReadySize = kPieceSize + 8;
  TypedCharacters source_in_hand_;
  uint8_t text_[kPieceSize];
  uint8_t text_sizes_[kPieceSize];  // the byte count of each character
  int text_length_ = 0;
  int text_characters_ = 0;
  uint8_t ready_[kReadySize];
  int ready_length_ = 0;
  int ready_handed_ = 0;
  int first_piece_end_ = 0;  // where a second piece begins; 0 with one
  bool line_continues_ = false;  // a piece of this line went on already
  bool after_cr_ = false;        // an LF right after CR is part of its line end
  bool data_ended_ = false;
  bool drained_ = false;  // a paste was waited for already
  bool was_source_ = false;
};

}  // namespace b3d
