#pragma once

#include <cstdint>

#include "console/key_decoder.h"
#include "console/line_editor.h"
#include "console/screen.h"
#include "host/ctrl_c.h"
#include "host/terminal.h"
#include "text/line_text.h"

namespace b3d {

/// The text screen and keyboard behind the dialogue. Its steps never fail.
/// A Ctrl-Break only sets a flag; the break check after every key read and
/// every hand-over of output acts on it: "^C", then the run's Ctrl-C.
class Console {
 public:
  static constexpr int kBufferSize = 128;
  /// How long a lone Esc waits for the rest of a sequence.
  static constexpr int kEscapeTimeoutMs = 40;
  /// How long the terminal may take to report its cursor.
  static constexpr int kCursorReportTimeoutMs = 500;

  Console(host::Terminal& terminal, host::CtrlCHandler& ctrl_c)
      : terminal_(terminal), ctrl_c_(ctrl_c), screen_(terminal), editor_(screen_) {}

  /// False when there is no terminal to run on.
  bool Start();
  void Clear();
  /// `text` and a line end, shown at once.
  void WriteLine(const LineText& text);
  /// A typed line: at most 126 characters, none below code 32.
  void ReadLine(LineText& line);
  /// Shows what is still buffered, runs the break check once more and puts
  /// the terminal's settings back. Safe to call twice.
  void Close();
  /// The program's own file output or input reached this terminal and moved
  /// its cursor: the next output starts where the terminal's cursor is.
  void CursorMovedElsewhere() { cursor_unknown_ = true; }
  bool IsThisTerminal(int handle) { return terminal_.IsThisTerminal(handle); }

  const Screen& screen() const { return screen_; }

 private:
  void WriteCharacter(uint8_t code);
  void HandOver();
  void BreakCheck();
  int NextKey();
  int DecodeBuffered();
  bool WaitForKeys(int timeout_ms);
  void LearnCursor();
  void Keep(int key);

  host::Terminal& terminal_;
  host::CtrlCHandler& ctrl_c_;
  Screen screen_;
  LineEditor editor_;
  KeyDecoder decoder_;
  bool started_ = false;
  bool closed_ = false;
  bool cursor_unknown_ = false;
  uint8_t output_[kBufferSize];
  int output_length_ = 0;
  uint8_t bytes_[64];  // read from the terminal, not yet decoded
  int bytes_count_ = 0;
  int bytes_next_ = 0;
  int kept_[64];  // keys decoded while waiting for a cursor report
  int kept_count_ = 0;
  int kept_next_ = 0;
};

}  // namespace b3d
