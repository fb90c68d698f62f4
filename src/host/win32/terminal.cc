#include "host/win32/terminal.h"

#include <windows.h>

#include "host/signals.h"

namespace b3d::host {
namespace {

HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

// GetConsoleMode would need read access on a screen buffer, which CON
// opened for writing lacks: each direction is asked with a call that needs
// only its own access, a write of nothing or a count of the waiting input.
bool IsConsoleHandle(void* handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  if (GetFileType(handle) != FILE_TYPE_CHAR) return false;
  DWORD count = 0;
  return WriteConsoleW(handle, L"", 0, &count, nullptr) ||
         GetNumberOfConsoleInputEvents(handle, &count);
}

StartResult Win32Terminal::Start() {
  HANDLE input = OpenConsole(L"CONIN$");
  HANDLE output = OpenConsole(L"CONOUT$");
  buffer_.Attach(output != INVALID_HANDLE_VALUE ? output : nullptr);
  if (input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE && cells_.Start() &&
      keys_.Start(input)) {
    return StartResult::kStarted;
  }
  cells_.Restore();
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  return StartResult::kNoTerminal;
}

void Win32Terminal::Restore() {
  keys_.Restore();
  cells_.Restore();
}

int Win32Terminal::ReadKeys(uint8_t* buffer, int capacity, int timeout_ms) {
  for (;;) {
    if (TerminationSignalled()) return kTerminated;
    if (BreakSignalled()) return kBreak;
    int got = keys_.Read(buffer, capacity, timeout_ms);
    if (got != ConsoleKeys::kWoken) return got;
  }
}

// A paste comes as a burst of key events: they are read and thrown away
// until the console has been quiet for a moment.
Stop Win32Terminal::DiscardPaste(int quiet_ms, int limit_ms) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(limit_ms);
  while (GetTickCount64() < end) {
    if (TerminationSignalled()) return Stop::kTermination;
    uint8_t thrown_away[64];
    if (keys_.Read(thrown_away, sizeof thrown_away, quiet_ms) == 0) break;
  }
  keys_.Discard();
  return Stop::kNone;
}

bool Win32Terminal::BreakPending() { return BreakSignalled(); }
void Win32Terminal::ClearBreak() { ClearBreakSignal(); }

bool Win32Terminal::TerminationPending() { return TerminationSignalled(); }

}  // namespace b3d::host
