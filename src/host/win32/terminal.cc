#include "host/win32/terminal.h"

#include <windows.h>

#include "host/files.h"
#include "host/signals.h"

namespace b3d::host {
namespace {

HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

bool IsConsoleHandle(void* handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

bool Win32Terminal::Start() {
  HANDLE input = OpenConsole(L"CONIN$");
  HANDLE output = OpenConsole(L"CONOUT$");
  buffer_.Attach(output != INVALID_HANDLE_VALUE ? output : nullptr);
  if (input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE && cells_.Start() &&
      keys_.Start(input)) {
    input_ = input;
    output_ = output;
    return true;
  }
  cells_.Restore();
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  return false;
}

void Win32Terminal::Restore() {
  keys_.Restore();
  cells_.Restore();
}

int Win32Terminal::ReadKeys(uint8_t* buffer, int capacity, int timeout_ms) {
  for (;;) {
    if (CtrlCSignalled()) ctrl_c_.OnCtrlC();
    if (BreakFlag()) return kBreak;
    int got = keys_.Read(buffer, capacity, timeout_ms);
    if (got != ConsoleKeys::kWoken) return got;
  }
}

bool Win32Terminal::BreakPending() { return BreakFlag(); }
void Win32Terminal::ClearBreak() { ClearBreakFlag(); }

bool Win32Terminal::IsThisTerminal(int handle) {
  if (input_ == nullptr) return false;
  if (handle == kStandardInput) return IsConsoleHandle(GetStdHandle(STD_INPUT_HANDLE));
  if (handle == kStandardOutput) return IsConsoleHandle(GetStdHandle(STD_OUTPUT_HANDLE));
  return false;
}

}  // namespace b3d::host
