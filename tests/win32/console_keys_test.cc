#include "host/win32/console_keys.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace b3d::host {
namespace {

INPUT_RECORD Key(bool down, WORD virtual_key, wchar_t character, WORD repeat = 1) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.wRepeatCount = repeat;
  return record;
}

struct KeyCase {
  const char* what;
  INPUT_RECORD record;
  std::string bytes;
  bool ctrl_c;
};

TEST(ConsoleKeys, EachKeyEventGivesItsBytes) {
  const KeyCase cases[] = {
      {"a letter", Key(true, 'A', L'a'), "a", false},
      {"its release", Key(false, 'A', L'a'), "", false},
      {"Enter", Key(true, VK_RETURN, L'\r'), "\r", false},
      {"Backspace", Key(true, VK_BACK, 8), "\x08", false},
      {"Ctrl-Backspace", Key(true, VK_BACK, 127), "\x7f", false},
      {"Esc on Windows", Key(true, VK_ESCAPE, 27), "\x1b", false},
      {"Esc on Wine", Key(true, VK_ESCAPE, 0), "\x1b", false},
      {"Ctrl-F", Key(true, 'F', 6), "\x06", false},
      {"Tab", Key(true, VK_TAB, L'\t'), "\t", false},
      {"an umlaut", Key(true, 0, L'\u00e4'), "\x84", false},
      {"sharp s", Key(true, 0, L'\u00df'), "\xe1", false},
      {"a box corner", Key(true, 0, L'\u2554'), "\xc9", false},
      {"a character code page 437 lacks", Key(true, 0, L'\u20ac'), "", false},
      {"no best fit either", Key(true, 0, L'\u0101'), "", false},
      {"an arrow key", Key(true, VK_UP, 0), "", false},
      {"a function key", Key(true, VK_F1, 0), "", false},
      {"Shift alone", Key(true, VK_SHIFT, 0), "", false},
      {"Alt and the keypad, on letting go of Alt", Key(false, VK_MENU, L'\u00fc'), "\x81", false},
      {"a held key", Key(true, 'X', L'x', 3), "xxx", false},
      {"Ctrl-C typed", Key(true, 'C', 3), "", true},
  };
  for (const KeyCase& c : cases) {
    uint8_t out[8];
    KeyBytes got = BytesOfInput(c.record, out, sizeof out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(got.count)), c.bytes)
        << c.what;
    EXPECT_EQ(got.ctrl_c, c.ctrl_c) << c.what;
  }
}

TEST(ConsoleKeys, OnlyKeyEventsCount) {
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  INPUT_RECORD mouse{};
  mouse.EventType = MOUSE_EVENT;
  uint8_t out[4];
  EXPECT_EQ(BytesOfInput(focus, out, sizeof out).count, 0);
  EXPECT_EQ(BytesOfInput(mouse, out, sizeof out).count, 0);
}

TEST(ConsoleKeys, AHeldKeyFillsOnlyTheRoomLeft) {
  uint8_t out[4];
  EXPECT_EQ(BytesOfInput(Key(true, 'X', L'x', 9), out, 2).count, 2);
}

}  // namespace
}  // namespace b3d::host
