#pragma once

#include "host/ctrl_c.h"
#include "host/terminal.h"
#include "host/win32/console_buffer.h"
#include "host/win32/console_cells.h"
#include "host/win32/console_keys.h"

namespace b3d::host {

/// The console's terminal on Windows: the process's console, opened as
/// CONIN$ and CONOUT$, so that the dialogue stays on it when standard input
/// and output are redirected. The screen goes onto the window's cells with
/// cell calls, keys come as key events. The window keeps the size it had at
/// the start, so there are no resize events, and a console is never
/// stopped from outside, so there are no continue events.
class Win32Terminal final : public Terminal {
 public:
  /// What the terminal is, for the line that says it cannot be opened.
  static constexpr bool kIsConsoleWindow = true;
  static constexpr char kDevice[] = "CONIN$";

  explicit Win32Terminal(CtrlCHandler& ctrl_c) : ctrl_c_(ctrl_c) {}

  bool Start() override;
  void Restore() override;
  ScreenSize Size() override { return {cells_.Columns(), cells_.Rows()}; }
  /// Backspace gives 8; Ctrl-Backspace gives 127, a character.
  uint8_t EraseCharacter() override { return 8; }
  /// Keys typed ahead are key events: an Enter among them is an Enter.
  int TypedAhead() override { return 0; }
  ScreenWriter* CellWriter() override { return &cells_; }
  /// Unused: the screen goes through CellWriter().
  void Write(const uint8_t*, int) override {}
  int ReadKeys(uint8_t* buffer, int capacity, int timeout_ms) override;
  unsigned TakeEvents() override { return 0; }
  void Resume() override {}
  void DiscardTypedAhead() override { keys_.Discard(); }
  bool BreakPending() override;
  void ClearBreak() override;
  bool IsThisTerminal(int handle) override;

 private:
  CtrlCHandler& ctrl_c_;
  void* input_ = nullptr;
  void* output_ = nullptr;
  Win32ConsoleBuffer buffer_;
  ConsoleCells cells_{buffer_};
  ConsoleKeys keys_;
};

/// Whether a Windows handle is one of the console's: a process has only
/// one console, so every console handle is that of the dialogue.
bool IsConsoleHandle(void* handle);

}  // namespace b3d::host
