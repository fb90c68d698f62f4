#pragma once

#include <termios.h>

#include "host/linux/ecma48_writer.h"
#include "host/terminal.h"

namespace b3d::host {

/// The console's terminal: /dev/tty, so that the dialogue stays on the
/// terminal when standard input and output are redirected.
///
/// Settings while the console runs: no echo, no line editing, CR arrives as
/// CR, no flow control, no suspend, quit or literal-next key, 8-bit input;
/// the interrupt key and a BREAK raise SIGINT (Ctrl-Break) without flushing
/// the queues. Output processing is left as it was found. The settings are
/// changed and put back with TCSADRAIN, never with a flush, so keys typed
/// ahead are kept. The settings are only ever changed in the foreground;
/// a program started or continued in the background waits for it. The
/// screen goes out as ECMA-48 escape sequences.
class LinuxTerminal final : public Terminal, private ByteOutput {
 public:
  StartResult Start() override;
  void Restore() override;
  ScreenSize Size() override;
  uint8_t EraseCharacter() override;
  /// A byte stream: cursor keys and Alt with a key begin with ESC, so a
  /// lone Esc is told by the pause after it.
  bool EscapeBeginsSequences() override { return true; }
  /// A Linux terminal types UTF-8.
  bool TypesUtf8() override { return true; }
  int TypedAhead() override;
  ScreenWriter& Writer() override { return writer_; }
  int ReadKeys(uint8_t* buffer, int capacity, int timeout_ms) override;
  bool KeysWaiting() override;
  unsigned TakeEvents() override;
  Stop Resume() override;
  bool InForeground() override;
  void DiscardTypedAhead() override;
  Stop DiscardPaste(int quiet_ms, int limit_ms) override;
  bool BreakPending() override;
  void ClearBreak() override;
  bool TerminationPending() override;

 private:
  void Write(const uint8_t* bytes, int count) override;
  void NoteCursor(bool in_first_column) override;
  void SetSettings(const struct termios& settings);
  bool WaitForForeground();

  Ecma48Writer writer_{*this};
  int fd_ = -1;
  bool changed_ = false;
  int typed_ahead_ = 0;
  struct termios found_ {};
  struct termios console_ {};
};

}  // namespace b3d::host
