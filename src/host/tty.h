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
/// ahead are kept.
class Tty final : public Terminal {
 public:
  explicit Tty(CtrlCHandler& ctrl_c) : ctrl_c_(ctrl_c) {}

  bool Start() override;
  void Restore() override;
  ScreenSize Size() override;
  uint8_t EraseCharacter() override;
  void Write(const uint8_t* bytes, int count) override;
  int ReadKeys(uint8_t* buffer, int capacity, int timeout_ms) override;
  void DiscardTypedAhead() override;
  bool BreakPending() override;
  void ClearBreak() override;
  bool IsThisTerminal(int handle) override;

  /// Reads the terminal as a file, as the PC read its console through a
  /// handle: typed characters are echoed, the erase key removes the last
  /// one, Enter delivers the line with CR LF and Ctrl-Z ends the data. The
  /// interrupt key is the Ctrl-C that ends the run: "^C", then the end.
  int ReadAsFile(uint8_t* buffer, int capacity);

 private:
  void SetSettings(const struct termios& settings);

  CtrlCHandler& ctrl_c_;
  int fd_ = -1;
  bool changed_ = false;
  struct termios found_ {};
  struct termios console_ {};
};

}  // namespace b3d::host
