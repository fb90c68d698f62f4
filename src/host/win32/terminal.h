#pragma once

#include "host/terminal.h"
#include "host/win32/console_buffer.h"
#include "host/win32/console_cells.h"
#include "host/win32/console_keys.h"

namespace b3d::host {

/// The console's terminal on Windows: the process's console, opened as
/// CONIN$ and CONOUT$, so that the dialogue stays on it when standard input
/// and output are redirected. The screen goes onto the window's cells with
/// cell calls, keys come as key events.
class Win32Terminal final : public Terminal {
 public:
  StartResult Start() override;
  void Restore() override;
  ScreenSize Size() override { return {cells_.Columns(), cells_.Rows()}; }
  /// Backspace gives 8; Ctrl-Backspace gives 127, a character.
  uint8_t EraseCharacter() override { return 8; }
  /// Key events: Esc is Esc at once, and Alt with a key gives nothing.
  bool EscapeBeginsSequences() override { return false; }
  /// Each key gives its code page 437 byte, so ß (0xE1) is no lead byte.
  bool TypesUtf8() override { return false; }
  /// Keys typed ahead are key events: an Enter among them is an Enter.
  int TypedAhead() override { return 0; }
  ScreenWriter& Writer() override { return cells_; }
  int ReadKeys(uint8_t* buffer, int capacity, int timeout_ms) override;
  bool KeysWaiting() override { return keys_.Waiting(); }
  /// None: the window keeps the size it had at the start, and a console is
  /// never stopped from outside.
  unsigned TakeEvents() override { return 0; }
  /// Nothing to do: without a stop there is no continue.
  Stop Resume() override { return Stop::kNone; }
  /// A console has no background.
  bool InForeground() override { return true; }
  void DiscardTypedAhead() override { keys_.Discard(); }
  Stop DiscardPaste(int quiet_ms, int limit_ms) override;
  bool BreakPending() override;
  void ClearBreak() override;
  bool TerminationPending() override;

 private:
  Win32ConsoleBuffer buffer_;
  ConsoleCells cells_{buffer_};
  ConsoleKeys keys_;
};

/// Whether a Windows handle is one of the console's: a process has only
/// one console, so every console handle is that of the dialogue. It is a
/// character device that takes a console call for the access it was opened
/// with, output or input.
bool IsConsoleHandle(void* handle);

}  // namespace b3d::host
