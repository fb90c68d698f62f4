#include "console/screen.h"

#include "console/ecma48_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_terminal.h"

namespace b3d {
namespace {

using testing::FakeTerminal;

struct ScreenFixture {
  FakeTerminal terminal;
  Ecma48Writer writer{terminal};
  Screen screen{writer};
  ScreenFixture(int columns, int rows) {
    screen.SetSize(columns, rows);
    screen.Clear();
  }
  void Put(const std::string& text) {
    for (char c : text) screen.Put(static_cast<uint8_t>(c));
  }
  std::string Row(int row) const {
    std::string text;
    for (int c = 1; c <= screen.Columns(); ++c) text += testing::Utf8(screen.Cell(row, c));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
};

TEST(Screen, SizesOutOfRange) {
  FakeTerminal terminal;
  Ecma48Writer writer(terminal);
  Screen screen(writer);
  screen.SetSize(0, 0);
  EXPECT_EQ(screen.Columns(), 80);
  EXPECT_EQ(screen.Rows(), 25);
  screen.SetSize(300, 1000);
  EXPECT_EQ(screen.Columns(), 255);
  EXPECT_EQ(screen.Rows(), 255);
}

TEST(Screen, TheLastColumnWrapsAtOnce) {
  ScreenFixture f(10, 4);
  f.Put("0123456789");
  EXPECT_EQ(f.screen.Row(), 2);
  EXPECT_EQ(f.screen.Column(), 1);
  f.Put("\r\n");
  EXPECT_EQ(f.screen.Row(), 3);  // a line of the screen's width leaves an empty row
  EXPECT_EQ(f.Row(1), "0123456789");
  EXPECT_EQ(f.Row(2), "");
}

TEST(Screen, TheBottomRightCellScrollsAtOnce) {
  ScreenFixture f(5, 3);
  f.Put("aaaaabbbbbccccc");
  EXPECT_EQ(f.Row(1), "bbbbb");
  EXPECT_EQ(f.Row(2), "ccccc");
  EXPECT_EQ(f.Row(3), "");
  EXPECT_EQ(f.screen.Row(), 3);
  EXPECT_EQ(f.screen.Column(), 1);
}

TEST(Screen, ControlCharactersMoveAsOnThePc) {
  ScreenFixture f(10, 3);
  f.Put("ab\bX");
  EXPECT_EQ(f.Row(1), "aX");
  f.Put("\r\b\bY");  // BS at column 1 stays
  EXPECT_EQ(f.Row(1), "YX");
  f.Put("\n");  // LF keeps the column
  EXPECT_EQ(f.screen.Row(), 2);
  EXPECT_EQ(f.screen.Column(), 2);
  f.Put("\n\n");  // LF on the bottom row scrolls
  EXPECT_EQ(f.screen.Row(), 3);
  EXPECT_EQ(f.Row(1), "");
  f.Put("\a");
  f.screen.Flush();
  EXPECT_EQ(f.screen.Column(), 2);
  EXPECT_NE(f.terminal.written.find('\a'), std::string::npos);
}

TEST(Screen, BackspaceNeverMovesUp) {
  ScreenFixture f(4, 3);
  f.Put("abcd");  // the cursor wrapped to row 2
  f.Put("\b \b");
  EXPECT_EQ(f.screen.Row(), 2);
  EXPECT_EQ(f.screen.Column(), 1);
  EXPECT_EQ(f.Row(1), "abcd");
}

TEST(Screen, EveryByteIsOneGlyphAndNoControlReachesTheTerminal) {
  ScreenFixture f(80, 25);
  f.screen.Flush();
  f.terminal.written.clear();
  f.Put(std::string("\x01\x1b\x7f\xe4\xdb\x00", 6));
  f.screen.Flush();
  EXPECT_EQ(f.screen.Column(), 7);
  EXPECT_EQ(f.terminal.written, "\u263a\u2190\u2302\u03a3\u2588 ");
}

TEST(Screen, OneWritePerFlush) {
  ScreenFixture f(80, 25);
  f.screen.Flush();
  int before = f.terminal.writes;
  f.Put("Dieses Programm spiegelt b3d-Dateien an der z-Achse.\r\n");
  f.screen.Flush();
  EXPECT_EQ(f.terminal.writes, before + 1);
}

}  // namespace
}  // namespace b3d
