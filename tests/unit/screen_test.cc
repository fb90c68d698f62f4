#include "console/screen.h"

#include "host/posix/ecma48_writer.h"

#include <gtest/gtest.h>

#include <vterm.h>

#include <string>

#include "fake_terminal.h"

namespace b3d {
namespace {

using testing::FakeTerminal;

struct ScreenFixture {
  FakeTerminal terminal;
  host::Ecma48Writer writer{terminal};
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
  host::Ecma48Writer writer(terminal);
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

namespace b3d {
namespace {

// What a real terminal makes of the writer's output is the model: a
// terminal emulator reads every byte, and after every flush each of its
// cells and its cursor must be the model's. Random writes, line ends,
// backspaces, scrolls, clears and resizes.
class EmulatedScreen {
 public:
  EmulatedScreen(int columns, int rows) : vterm_(vterm_new(rows, columns)) {
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_reset(screen_, 1);
    model_.SetSize(columns, rows);
  }
  ~EmulatedScreen() { vterm_free(vterm_); }

  Screen& model() { return model_; }
  void Resize(int columns, int rows) {
    vterm_set_size(vterm_, rows, columns);
    model_.Resize(columns, rows);
  }
  // Feeds what was written to the emulator and compares.
  ::testing::AssertionResult Check() {
    model_.Flush();
    vterm_input_write(vterm_, terminal_.written.data(), terminal_.written.size());
    terminal_.written.clear();
    for (int r = 1; r <= model_.Rows(); ++r) {
      for (int c = 1; c <= model_.Columns(); ++c) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
        uint32_t shown = cell.chars[0] == 0 ? ' ' : cell.chars[0];
        if (shown != model_.Cell(r, c)) {
          return ::testing::AssertionFailure() << "cell " << r << "," << c << " shows U+"
                                               << std::hex << shown << ", the model has U+"
                                               << model_.Cell(r, c);
        }
      }
    }
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &cursor);
    if (cursor.row + 1 != model_.Row() || cursor.col + 1 != model_.Column()) {
      return ::testing::AssertionFailure() << "cursor at " << cursor.row + 1 << ","
                                           << cursor.col + 1 << ", the model has "
                                           << model_.Row() << "," << model_.Column();
    }
    return ::testing::AssertionSuccess();
  }

 private:
  FakeTerminal terminal_;
  host::Ecma48Writer writer_{terminal_};
  Screen model_{writer_};
  VTerm* vterm_;
  VTermScreen* screen_;
};

TEST(Screen, ATerminalShowsExactlyTheModel) {
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  for (int round = 0; round < 20; ++round) {
    EmulatedScreen s(static_cast<int>(8 + next(30)), static_cast<int>(3 + next(10)));
    s.model().Clear();
    for (int step = 0; step < 400; ++step) {
      uint32_t what = next(100);
      if (what < 70) {
        s.model().Put(static_cast<uint8_t>(next(256)));
      } else if (what < 80) {
        s.model().Put(static_cast<uint8_t>("\r\n\b\a"[next(4)]));
      } else if (what < 88) {
        s.model().PutGlyph(0xE4 + next(3));
      } else if (what < 92) {
        s.Resize(static_cast<int>(5 + next(30)), static_cast<int>(2 + next(10)));
      } else if (what < 94) {
        s.model().Redraw();
      } else if (what < 95) {
        s.model().Clear();
      }
      if (what >= 60) {
        ASSERT_TRUE(s.Check()) << "round " << round << ", step " << step;
      }
    }
    ASSERT_TRUE(s.Check());
  }
}

}  // namespace
}  // namespace b3d
