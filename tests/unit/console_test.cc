// The console and its line editor, fed keys by a fake terminal.
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_terminal.h"
#include "test_text.h"

namespace b3d {
namespace {

using testing::FakeTerminal;
using testing::Str;

struct BreakSeen {};

class ThrowingCtrlC final : public host::CtrlCHandler {
 public:
  // The run never returns from here; a test unwinds instead.
  [[noreturn]] void OnCtrlC() override { throw BreakSeen{}; }
};

struct ConsoleFixture {
  FakeTerminal terminal;
  ThrowingCtrlC ctrl_c;
  Console console{terminal, ctrl_c};
  ConsoleFixture(int columns = 80, int rows = 25) {
    terminal.size = {columns, rows};
    EXPECT_TRUE(console.Start());
    console.Clear();
  }
  // Keys after a '|' follow a pause.
  std::string Typed(const std::string& keys) {
    for (char c : keys) {
      if (c == '|') {
        terminal.Pause();
      } else {
        terminal.Type(std::string(1, c));
      }
    }
    LineText line;
    console.ReadLine(line);
    return Str(line);
  }
  std::string Row(int row) const {
    std::string text;
    const Screen& s = console.screen();
    for (int c = 1; c <= s.Columns(); ++c) text += testing::Utf8(s.Cell(row, c));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
};

struct EditCase {
  const char* what;
  std::string keys;
  std::string line;
  std::string row;  // the row the line was typed on, afterwards
};

TEST(LineEditor, KeysAndTheLineTheyGive) {
  const std::string s126(126, 's');
  const EditCase cases[] = {
      {"plain", "abc\r", "abc", "abc"},
      {"empty", "\r", "", ""},
      {"Backspace", "abc\x08" "d\r", "abd", "abd"},
      {"erase key", "abc\x7f\r", "ab", "ab"},
      {"Ctrl-S is Backspace", "abc\x13\r", "ab", "ab"},
      {"Backspace on an empty line", "\x08\x08x\r", "x", "x"},
      {"Esc empties the line", "abc\x1b|\r", "", ""},
      {"Esc on an empty line", "\x1b|x\r", "x", "x"},
      {"Esc and new text", "abc\x1b|xy\r", "xy", "xy"},
      {"Esc and Enter at once", "ab\x1b\r", "", ""},
      {"Ctrl-A empties the line", "abc\x01xy\r", "xy", "xy"},
      {"ignored control codes", "a\tb\x1a" "c\x11\x03\x0a\r", "abc", "abc"},
      {"keys without a code", "a\x1b[Ab\x1bOPc\x1b[[Ad\x1bxe\x1b[3~\r", "abcde", "abcde"},
      {"8-bit characters", "\xe4\x80\xff\r", "\xe4\x80\xff", "\u03a3\u00c7\u00a0"},
      {"126 characters are taken", s126 + "tu\r", s126, s126.substr(0, 80)},
      {"Ctrl-D at the first prompt", "\x04\x06\r", "", ""},
  };
  for (const EditCase& c : cases) {
    ConsoleFixture f;
    EXPECT_EQ(f.Typed(c.keys), c.line) << c.what;
    EXPECT_EQ(f.Row(1), c.row) << c.what;
  }
}

TEST(LineEditor, RecallTakesTheFirstAnswerAgain) {
  ConsoleFixture f;
  EXPECT_EQ(f.Typed("abc\r"), "abc");
  EXPECT_EQ(f.Typed("x\x06\r"), "xbc");
  EXPECT_EQ(f.Typed("\x06\r"), "xbc");
  EXPECT_EQ(f.Typed("\x04\x04\r"), "xb");
  EXPECT_EQ(f.Typed("\x06\r"), "xb");  // recall stops at the CR of the line before
}

TEST(LineEditor, RemovedCharactersCanBeRecalled) {
  ConsoleFixture f;
  EXPECT_EQ(f.Typed("abcd\x08\x08\x06\r"), "abcd");
}

TEST(LineEditor, ALineLongerThanTheScreenWrapsAndBackspaceStaysOnItsRow) {
  ConsoleFixture f(10, 5);
  std::string line = f.Typed("abcdefghijkl\x08\x08\x08\r");
  EXPECT_EQ(line, "abcdefghi");
  EXPECT_EQ(f.Row(1), "abcdefghij");  // the removed j stays visible
  EXPECT_EQ(f.Row(2), "");
}

TEST(Console, WritingALineShowsItAndTheCursorGoesBelow) {
  ConsoleFixture f(20, 4);
  f.console.WriteLine("Fertig.");
  EXPECT_EQ(f.Row(1), "Fertig.");
  EXPECT_EQ(f.console.screen().Row(), 2);
  EXPECT_EQ(f.console.screen().Column(), 1);
}

TEST(Console, ABreakAtAPromptShowsCtrlCBehindTheTypedText) {
  ConsoleFixture f;
  f.terminal.break_after_keys = 2;
  f.terminal.Type("abcdef");
  LineText line;
  EXPECT_THROW(f.console.ReadLine(line), BreakSeen);
  EXPECT_EQ(f.Row(1), "ab^C");
  EXPECT_EQ(f.console.screen().Row(), 2);
  EXPECT_EQ(f.terminal.discards, 1);
  EXPECT_FALSE(f.terminal.break_pending);
}

TEST(Console, ABreakIsCheckedAfterEveryHandOverAndAtTheClose) {
  ConsoleFixture f;
  f.terminal.break_pending = true;
  EXPECT_THROW(f.console.WriteLine("Fertig."), BreakSeen);
  EXPECT_EQ(f.Row(1), "Fertig.");
  EXPECT_EQ(f.Row(2), "^C");

  ConsoleFixture closing;
  closing.terminal.break_pending = true;
  EXPECT_THROW(closing.console.Close(), BreakSeen);
  EXPECT_EQ(closing.Row(1), "^C");
}

TEST(Console, CloseRestoresTheTerminalOnce) {
  ConsoleFixture f;
  f.console.Close();
  EXPECT_TRUE(f.terminal.restored);
  f.terminal.restored = false;
  f.console.Close();
  EXPECT_FALSE(f.terminal.restored);
}

TEST(Console, NoTerminalNoConsole) {
  FakeTerminal terminal;
  terminal.start_fails = true;
  ThrowingCtrlC ctrl_c;
  Console console(terminal, ctrl_c);
  EXPECT_FALSE(console.Start());
}

}  // namespace
}  // namespace b3d
