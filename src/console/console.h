#pragma once

#include <cstdint>

#include "console/ecma48_writer.h"
#include "console/key_decoder.h"
#include "console/line_editor.h"
#include "console/screen.h"
#include "host/console_channel.h"
#include "host/ctrl_c.h"
#include "host/terminal.h"
#include "text/line_text.h"

namespace b3d {

/// The text screen and keyboard behind the dialogue. Its steps never fail.
/// A Ctrl-Break only sets a flag; the break check after every key read and
/// every hand-over of output acts on it: "^C", then the run's Ctrl-C.
///
/// It is also the file that a source or target on its own terminal reads or
/// writes: typed lines come in through its keys and echo, written bytes go
/// out through its screen, so the screen model always knows every cell.
/// A continue after a stop from outside, or a resize, is seen at its next
/// step, and the screen is drawn anew from the model.
class Console final : public host::ConsoleChannel {
 public:
  static constexpr int kBufferSize = 128;
  /// How long a lone Esc waits for the rest of a sequence: long enough for
  /// a slow connection.
  static constexpr int kEscapeTimeoutMs = 100;

  Console(host::Terminal& terminal, host::CtrlCHandler& ctrl_c)
      : terminal_(terminal),
        ctrl_c_(ctrl_c),
        ecma48_(terminal),
        screen_(terminal.CellWriter() != nullptr ? *terminal.CellWriter() : ecma48_),
        editor_(screen_) {}

  /// False when there is no terminal to run on.
  bool Start();
  void Clear();
  /// `text` and a line end, shown at once.
  void WriteLine(const LineText& text);
  /// A typed line: at most 126 bytes, none below code 32.
  void ReadLine(LineText& line);
  /// Shows what is still buffered, runs the break check once more and puts
  /// the terminal's settings back. Safe to call twice.
  void Close();

  bool IsConsole(int handle) override { return terminal_.IsThisTerminal(handle); }
  int ReadAsFile(uint8_t* buffer, int capacity) override;
  void WriteAsFile(const uint8_t* bytes, int count) override;

  const Screen& screen() const { return screen_; }

 private:
  static constexpr int kPieceSize = 128;
  static constexpr int kPasteQuietMs = 50;
  static constexpr int kDrainRounds = 40;

  void WriteCharacter(uint8_t code);
  void HandOver();
  void ShowOutput();
  void BreakCheck();
  void ServiceEvents();
  int NextKey();
  int DecodeBuffered();
  int WaitForKeys(int timeout_ms);
  void DropKeysInHand();
  void SourceKey();
  void EndSourceLine();
  void TakeBackFromPiece();
  void EndOfData();
  void DrainPaste();

  host::Terminal& terminal_;
  host::CtrlCHandler& ctrl_c_;
  Ecma48Writer ecma48_;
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
  int typed_ahead_ = 0;  // bytes still to decode that came before the start

  // The terminal as a source: the piece of the line being typed (handed on
  // when it is full or finished, with CR LF), and how far it was handed on.
  uint8_t piece_[kPieceSize + 2];
  int piece_length_ = 0;
  int piece_handed_ = 0;
  bool piece_ready_ = false;
  bool line_continues_ = false;  // a full piece of this line went on already
  bool after_cr_ = false;        // an LF right after CR is part of its line end
  bool data_ended_ = false;
  bool was_source_ = false;
};

}  // namespace b3d
