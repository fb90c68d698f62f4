#include "host/process.h"

#include <windows.h>

#include <cstring>

#include "host/win32/code_page.h"
#include "host/win32/key_wait.h"
#include "host/win32/signals.h"
#include "host/win32/terminal.h"

namespace b3d::host {
namespace {

// Wide enough for any line the program writes to standard error.
constexpr int kWideLineCapacity = 1024;

bool WriteAll(HANDLE handle, const uint8_t* bytes, int count) {
  while (count > 0) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes, static_cast<DWORD>(count), &written, nullptr) || written == 0) {
      return false;
    }
    bytes += written;
    count -= static_cast<int>(written);
  }
  return true;
}

// A file or a pipe: see ToCodePage.
bool WriteInCodePage(HANDLE handle, const uint8_t* bytes, int count) {
  UINT page = GetConsoleOutputCP();
  if (PassesUnchanged(page)) return WriteAll(handle, bytes, count);
  while (count > 0) {
    char narrow[kWideLineCapacity];
    int taken = 0;
    int length = ToCodePage(bytes, count, page, narrow, sizeof narrow, taken);
    if (length < 0) return WriteAll(handle, bytes, count);
    if (!WriteAll(handle, reinterpret_cast<const uint8_t*>(narrow), length)) return false;
    bytes += taken;
    count -= taken;
  }
  return true;
}

// The program's own texts (the usage, the failure line) are UTF-8. A console shows them in
// its own code page, so one gets them as UTF-16; a file or a pipe gets them
// in that code page.
bool WriteUtf8(HANDLE handle, const uint8_t* bytes, int count) {
  if (!IsConsoleHandle(handle)) return WriteInCodePage(handle, bytes, count);
  while (count > 0) {
    wchar_t wide[kWideLineCapacity];
    int part = count < kWideLineCapacity ? count : kWideLineCapacity;
    // Never cut a UTF-8 sequence in two.
    while (part < count && part > 0 && (bytes[part] & 0xC0) == 0x80) --part;
    int length = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(bytes), part,
                                     wide, kWideLineCapacity);
    DWORD written = 0;
    if (length <= 0 || !WriteConsoleW(handle, wide, static_cast<DWORD>(length), &written, nullptr)) {
      return false;
    }
    bytes += part;
    count -= part;
  }
  return true;
}

int Length(const char* text) { return static_cast<int>(std::strlen(text)); }
const uint8_t* Bytes(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

// Wine's console on a Unix terminal is that terminal, which stays when the
// program ends, and it counts the program alone on its console.
bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A console window of the program's own closes with it.
bool OwnConsole() {
  DWORD processes[2];
  return GetConsoleWindow() != nullptr && GetConsoleProcessList(processes, 2) == 1 && !UnderWine();
}

void WaitForKey() {
  HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
  if (input == INVALID_HANDLE_VALUE) return;
  SetConsoleMode(input, 0);
  FlushConsoleInputBuffer(input);
  for (;;) {
    INPUT_RECORD record;
    DWORD read = 0;
    if (!ReadConsoleInputW(input, &record, 1, &read) || read == 0) break;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  }
  CloseHandle(input);
}

// So that the last words can be read: see WaitsForKeyAtEnd.
void KeepOwnWindowOpen() {
  if (WaitsForKeyAtEnd({DialogueRan(), OwnConsole(), EndingEventReceived()})) WaitForKey();
}

}  // namespace

bool WriteToStandardOutput(const uint8_t* bytes, int count) {
  return WriteUtf8(GetStdHandle(STD_OUTPUT_HANDLE), bytes, count);
}

bool WriteToStandardOutput(const char* text) { return WriteToStandardOutput(Bytes(text), Length(text)); }

bool WriteToStandardError(const uint8_t* bytes, int count) {
  return WriteUtf8(GetStdHandle(STD_ERROR_HANDLE), bytes, count);
}

bool WriteToStandardError(const char* text) { return WriteToStandardError(Bytes(text), Length(text)); }

bool StandardErrorIsTerminal() { return IsConsoleHandle(GetStdHandle(STD_ERROR_HANDLE)); }

int StandardErrorColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

bool HasConsoleOfItsOwn() {
  DWORD processes[2];
  DWORD count = GetConsoleProcessList(processes, 2);
  return ConsoleIsItsOwn(count, UnderWine() && GetConsoleWindow() != nullptr);
}

// A console without a window (a task run hidden) has no one to press a key.
void WaitForKeyInOwnWindow() {
  if (GetConsoleWindow() != nullptr) WaitForKey();
}

void EndProcess(uint8_t code) {
  KeepOwnWindowOpen();
  ::ExitProcess(code);
}

}  // namespace b3d::host
