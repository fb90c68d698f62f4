/*
 * Feeds hand-made console input records to TranslateInput and checks the bytes and the Ctrl-C flag
 * it gives back, so no real keyboard or console is needed. Key and With build the records. One
 * table checks single events, and a second runs whole key strokes through BytesOf, which joins
 * what each event gives. Expected bytes are in code page 437, so U+00E4 must come out as 0x84. The
 * last tests cover events that are not keys and a repeat count larger than the room for output.
 */
#include "host/win32/console_keys.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace b3d::host {
namespace {

// The virtual key and the character are set independently, so a case can pair a key with character
// 0, as for an arrow key, or a character with key 0, as for the umlaut.
INPUT_RECORD Key(bool down, WORD virtual_key, wchar_t character, WORD repeat = 1,
                 DWORD state = 0) {
  // Zeroing gives the fields not set below, such as the scan code, a defined value.
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.wRepeatCount = repeat;
  record.Event.KeyEvent.dwControlKeyState = state;
  return record;
}

// Takes the modifier state first and fixes the repeat count at 1, so each record in a sequence is
// one press or one release.
INPUT_RECORD With(DWORD state, bool down, WORD virtual_key, wchar_t character) {
  return Key(down, virtual_key, character, 1, state);
}

// The bytes a sequence of events gives, one after another.
std::string BytesOf(const std::vector<INPUT_RECORD>& records) {
  std::string bytes;
  for (const INPUT_RECORD& record : records) {
    // The buffer is new for each event, so its 8 bytes limit one event and not the sequence. Only
    // the first got.count bytes are read, as the rest are uninitialised.
    uint8_t out[8];
    KeyBytes got = TranslateInput(record, out, sizeof out);
    bytes.append(reinterpret_cast<char*>(out), static_cast<size_t>(got.count));
  }
  return bytes;
}

// The flag is expected apart from the bytes because a typed Ctrl-C gives no byte at all, only
// ctrl_c.
struct KeyCase {
  const char* what;
  INPUT_RECORD record;
  std::string bytes;
  bool ctrl_c;
};

TEST(ConsoleKeys, EachKeyEventGivesItsBytes) {
  // A release gives nothing unless it is Alt's and carries a character. Character 0 alone does not
  // decide either: Esc with 0 still gives 0x1b, which must come from the virtual key, while an
  // arrow with 0 gives nothing.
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
    KeyBytes got = TranslateInput(c.record, out, sizeof out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(got.count)), c.bytes)
        << c.what;
    EXPECT_EQ(got.ctrl_c, c.ctrl_c) << c.what;
  }
}

constexpr DWORD kLeftAlt = LEFT_ALT_PRESSED;
constexpr DWORD kRightAlt = RIGHT_ALT_PRESSED;
constexpr DWORD kLeftCtrl = LEFT_CTRL_PRESSED;
constexpr DWORD kNumLock = NUMLOCK_ON;

struct SequenceCase {
  const char* what;
  std::vector<INPUT_RECORD> records;
  std::string bytes;
};

// Whole key strokes as the console reports them, Alt and Ctrl in each
// event's control key state.
TEST(ConsoleKeys, AltIgnoresTheKeyButAltGrAndTheKeypadType) {
  // The keypad digits themselves give no bytes; 1, 3, 2 make 132, which is 0x84, and 2, 0, 1 make
  // 201, which is 0xc9. The Alt bit is already clear in the first of these releases and still set
  // in the second, and both must give their character.
  const SequenceCase cases[] = {
      {"Alt+x: the PC's Alt with a key, no character",
       {With(kLeftAlt, true, VK_MENU, 0), With(kLeftAlt, true, 'X', L'x'),
        With(kLeftAlt, false, 'X', L'x'), With(0, false, VK_MENU, 0)},
       ""},
      {"the right Alt alone held with a letter is AltGr",
       {With(kRightAlt, true, VK_MENU, 0), With(kRightAlt, true, 'Q', L'@'),
        With(kRightAlt, false, 'Q', L'@'), With(0, false, VK_MENU, 0)},
       "@"},
      {"AltGr as Windows reports it: the right Alt with the left Ctrl",
       {With(kRightAlt | kLeftCtrl, true, VK_MENU, 0),
        With(kRightAlt | kLeftCtrl, true, 'E', L'\u20ac'),
        With(kRightAlt | kLeftCtrl, true, VK_OEM_4, L'\\'),
        With(0, false, VK_MENU, 0)},
       "\\"},  // the euro sign has no code page 437 byte
      {"the left Alt with Ctrl types what AltGr types",
       {With(kLeftAlt | kLeftCtrl, true, 'Q', L'@'), With(kLeftAlt | kLeftCtrl, true, '7', L'{')},
       "@{"},
      {"Alt held with the keypad: the character on letting go of Alt",
       {With(kLeftAlt | kNumLock, true, VK_MENU, 0),
        With(kLeftAlt | kNumLock, true, VK_NUMPAD1, 0), With(kLeftAlt | kNumLock, false, VK_NUMPAD1, 0),
        With(kLeftAlt | kNumLock, true, VK_NUMPAD3, 0), With(kLeftAlt | kNumLock, false, VK_NUMPAD3, 0),
        With(kLeftAlt | kNumLock, true, VK_NUMPAD2, 0), With(kLeftAlt | kNumLock, false, VK_NUMPAD2, 0),
        With(kNumLock, false, VK_MENU, L'\u00e4')},
       "\x84"},
      {"the keypad's box corner, Alt+201",
       {With(kLeftAlt, true, VK_NUMPAD2, 0), With(kLeftAlt, true, VK_NUMPAD0, 0),
        With(kLeftAlt, true, VK_NUMPAD1, 0), With(kLeftAlt, false, VK_MENU, L'\u2554')},
       "\xc9"},
      {"Alt let go without the keypad gives nothing", {With(0, false, VK_MENU, 0)}, ""},
      {"Ctrl with a letter is its control code",
       {With(kLeftCtrl, true, 'D', 4), With(kLeftCtrl, false, 'D', 4)}, "\x04"},
      {"Shift and Caps Lock change nothing but the character",
       {With(SHIFT_PRESSED, true, 'A', L'A'), With(CAPSLOCK_ON, true, 'B', L'B')}, "AB"},
  };
  // Comparing the joined bytes also catches a byte that comes from the wrong event, such as a
  // keypad digit typed before Alt is let go.
  for (const SequenceCase& c : cases) EXPECT_EQ(BytesOf(c.records), c.bytes) << c.what;
}

TEST(ConsoleKeys, OnlyKeyEventsCount) {
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  INPUT_RECORD mouse{};
  mouse.EventType = MOUSE_EVENT;
  uint8_t out[4];
  EXPECT_EQ(TranslateInput(focus, out, sizeof out).count, 0);
  EXPECT_EQ(TranslateInput(mouse, out, sizeof out).count, 0);
}

TEST(ConsoleKeys, AHeldKeyFillsOnlyTheRoomLeft) {
  uint8_t out[4];
  // The capacity passed is 2 although the array holds 4, so nine repeats must be cut to two by the
  // argument.
  EXPECT_EQ(TranslateInput(Key(true, 'X', L'x', 9), out, 2).count, 2);
}

}  // namespace
}  // namespace b3d::host
