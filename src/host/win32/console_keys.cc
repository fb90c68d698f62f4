#include "host/win32/console_keys.h"

#include <windows.h>

#include "host/win32/signals.h"

namespace b3d::host {
namespace {

constexpr wchar_t kCtrlC = 3;
constexpr wchar_t kEsc = 27;
constexpr int kRecordsAtOnce = 32;

DWORD WaitLimit(ULONGLONG deadline, int timeout_ms) {
  if (timeout_ms < 0) return INFINITE;
  ULONGLONG now = GetTickCount64();
  return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
}

}  // namespace

int Cp437Byte(wchar_t character) {
  if (character < 0x80) return character;
  char byte = 0;
  BOOL lacking = FALSE;
  int n = WideCharToMultiByte(437, WC_NO_BEST_FIT_CHARS, &character, 1, &byte, 1, nullptr,
                              &lacking);
  if (n != 1 || lacking) return -1;
  return static_cast<uint8_t>(byte);
}

bool ConsoleKeys::Start(void* input) {
  DWORD mode = 0;
  if (!GetConsoleMode(input, &mode)) return false;
  input_ = input;
  found_mode_ = mode;
  mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT |
                              ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_MOUSE_INPUT |
                              ENABLE_WINDOW_INPUT);
  SetConsoleMode(input, mode);
  NoteConsoleInput(input, mode);
  changed_ = true;
  // Once, right after the mode is set, so that the console's input takes it
  // before the first wait (Wine's does only then).
  WaitForSingleObject(input, 0);
  return true;
}

void ConsoleKeys::Restore() {
  if (!changed_) return;
  NoteConsoleInput(nullptr, 0);
  SetConsoleMode(input_, found_mode_);
  changed_ = false;
}

int ConsoleKeys::Read(uint8_t* buffer, int capacity, int timeout_ms) {
  ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout_ms < 0 ? 0 : timeout_ms);
  HANDLE waited[2] = {WakeEvent(), input_};
  for (;;) {
    if (typed_break_) {
      typed_break_ = false;
      return kWoken;
    }
    DWORD ready = WaitForMultipleObjects(waited[0] != nullptr ? 2 : 1,
                                         waited[0] != nullptr ? waited : waited + 1, FALSE,
                                         WaitLimit(deadline, timeout_ms));
    if (ready == WAIT_TIMEOUT) return 0;
    if (ready == WAIT_OBJECT_0 && waited[0] != nullptr) return kWoken;
    if (ready == WAIT_FAILED) return kWoken;
    INPUT_RECORD records[kRecordsAtOnce];
    DWORD read = 0;
    DWORD pending = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &pending) || pending == 0) continue;
    int wanted = capacity < kRecordsAtOnce ? capacity : kRecordsAtOnce;
    if (!ReadConsoleInputW(input_, records, static_cast<DWORD>(wanted), &read)) return kWoken;
    int count = 0;
    for (DWORD i = 0; i < read; ++i) {
      KeyBytes got = TranslateInput(records[i], buffer + count, capacity - count);
      count += got.count;
      if (got.ctrl_c) {
        typed_break_ = true;
        NoteTypedBreak();
      }
    }
    if (count > 0) return count;
  }
}

namespace {

constexpr DWORD kAnyAlt = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr DWORD kAnyCtrl = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;

// AltGr is the right Alt; Windows reports it as the left Ctrl with it, and
// the left Alt with Ctrl types the same characters.
bool AltGr(DWORD state) {
  return (state & RIGHT_ALT_PRESSED) != 0 ||
         ((state & LEFT_ALT_PRESSED) != 0 && (state & kAnyCtrl) != 0);
}

// The character a key event stands for, or 0. A key's character comes with
// its press, unless Alt alone is held: that is the PC's Alt with a key,
// which has no character code. A character typed with Alt and the numeric
// keypad comes when Alt is let go.
wchar_t CharacterOf(const KEY_EVENT_RECORD& key) {
  wchar_t character = key.uChar.UnicodeChar;
  // Wine's console gives a lone Esc without its character.
  if (character == 0 && key.wVirtualKeyCode == VK_ESCAPE) character = kEsc;
  if (!key.bKeyDown) return key.wVirtualKeyCode == VK_MENU ? character : 0;
  if ((key.dwControlKeyState & kAnyAlt) != 0 && !AltGr(key.dwControlKeyState)) return 0;
  return character;
}

}  // namespace

KeyBytes TranslateInput(const _INPUT_RECORD& record, uint8_t* out, int room) {
  KeyBytes result;
  if (record.EventType != KEY_EVENT) return result;
  const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  wchar_t character = CharacterOf(key);
  if (character == 0) return result;
  if (character == kCtrlC) {
    result.ctrl_c = true;
    return result;
  }
  int byte = Cp437Byte(character);
  if (byte < 0) return result;
  int repeat = key.wRepeatCount > 0 ? key.wRepeatCount : 1;
  while (result.count < repeat && result.count < room) out[result.count++] = static_cast<uint8_t>(byte);
  return result;
}

bool ConsoleKeys::Waiting() {
  DWORD pending = 0;
  return GetNumberOfConsoleInputEvents(input_, &pending) && pending > 0;
}

void ConsoleKeys::Discard() { FlushConsoleInputBuffer(input_); }

}  // namespace b3d::host
