#pragma once

#include <termios.h>

#include "host/ctrl_c.h"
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
/// a program started or continued in the background waits for it.
class PosixTerminal final : public Terminal {
 public:
  /// What the terminal is, for the line that says it cannot be opened.
  static constexpr bool kIsConsoleWindow = false;
  static constexpr char kDevice[] = "/dev/tty";

  explicit PosixTerminal(CtrlCHandler& ctrl_c) : ctrl_c_(ctrl_c) {}

  bool Start() override;
  void Restore() override;
  ScreenSize Size() override;
  uint8_t EraseCharacter() override;
  int TypedAhead() override;
  void Write(const uint8_t* bytes, int count) override;
  int ReadKeys(uint8_t* buffer, int capacity, int timeout_ms) override;
  unsigned TakeEvents() override;
  void Resume() override;
  void DiscardTypedAhead() override;
  bool BreakPending() override;
  void ClearBreak() override;
  bool IsThisTerminal(int handle) override;

 private:
  void SetSettings(const struct termios& settings);
  void WaitForForeground();

  CtrlCHandler& ctrl_c_;
  int fd_ = -1;
  bool changed_ = false;
  int typed_ahead_ = 0;
  struct termios found_ {};
  struct termios console_ {};
};

}  // namespace b3d::host
