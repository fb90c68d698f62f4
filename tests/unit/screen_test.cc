#include "console/screen.h"

#include "console/line_editor.h"
#include "host/linux/ecma48_writer.h"

#include <gtest/gtest.h>

#include <vterm.h>

#include <string>

#include "fake_terminal.h"

namespace b3d {
namespace {

using testing::FakeTerminal;

// A screen of the size the terminal had at the start; the terminal may
// have another size by now.
struct ScreenFixture {
  FakeTerminal terminal;
  host::Ecma48Writer writer{terminal};
  Screen screen{writer};
  ScreenFixture(int columns, int rows, int terminal_columns = 0, int terminal_rows = 0) {
    screen.SetSize(columns, rows);
    screen.Clear();
    if (terminal_columns > 0) screen.Resize(terminal_columns, terminal_rows);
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
  EXPECT_EQ(screen.WindowColumns(), 255);
  EXPECT_EQ(screen.WindowRows(), 255);
}

// The screen has the terminal's size at the start, whatever it is, as the
// PC's text modes of 40 and 80 columns and 25, 43 or 50 rows had theirs.
TEST(Screen, TheScreenHasTheTerminalsSizeAtTheStart) {
  struct SizeCase {
    int columns, rows;
  };
  for (const SizeCase& c : {SizeCase{40, 10}, SizeCase{80, 25}, SizeCase{132, 50},
                            SizeCase{20, 8}, SizeCase{1, 1}}) {
    ScreenFixture f(c.columns, c.rows);
    EXPECT_EQ(f.screen.Columns(), c.columns) << c.columns << "x" << c.rows;
    EXPECT_EQ(f.screen.Rows(), c.rows) << c.columns << "x" << c.rows;
    EXPECT_EQ(f.screen.WindowColumns(), c.columns) << c.columns << "x" << c.rows;
    EXPECT_EQ(f.screen.WindowRows(), c.rows) << c.columns << "x" << c.rows;
  }
  ScreenFixture narrow(40, 10);
  narrow.Put("Geben Sie bitte den Dateinamen mit Endung ein:\r\n");
  EXPECT_EQ(narrow.Row(1), "Geben Sie bitte den Dateinamen mit Endun");
  EXPECT_EQ(narrow.Row(2), "g ein:");
  EXPECT_EQ(narrow.screen.Row(), 3);
}

TEST(Screen, TheLastColumnWrapsAtOnce) {
  ScreenFixture f(80, 25);
  const std::string line(80, 'w');
  f.Put(line);
  EXPECT_EQ(f.screen.Row(), 2);
  EXPECT_EQ(f.screen.Column(), 1);
  f.Put("\r\n");
  EXPECT_EQ(f.screen.Row(), 3);  // a line of the screen's width leaves an empty row
  EXPECT_EQ(f.Row(1), line);
  EXPECT_EQ(f.Row(2), "");
}

TEST(Screen, TheBottomRightCellScrollsAtOnce) {
  ScreenFixture f(80, 25);
  f.Put("top" + std::string(24, '\n') + "\r");
  EXPECT_EQ(f.screen.Row(), 25);
  f.Put(std::string(80, 'c'));
  EXPECT_EQ(f.Row(1), "");  // the top row went
  EXPECT_EQ(f.Row(24), std::string(80, 'c'));
  EXPECT_EQ(f.Row(25), "");
  EXPECT_EQ(f.screen.Row(), 25);
  EXPECT_EQ(f.screen.Column(), 1);
}

TEST(Screen, ControlCharactersMoveAsOnThePc) {
  ScreenFixture f(80, 25);
  f.Put("ab\bX");
  EXPECT_EQ(f.Row(1), "aX");
  f.Put("\r\b\bY");  // BS at column 1 stays
  EXPECT_EQ(f.Row(1), "YX");
  f.Put("\n");  // LF keeps the column
  EXPECT_EQ(f.screen.Row(), 2);
  EXPECT_EQ(f.screen.Column(), 2);
  f.Put(std::string(24, '\n'));  // LF on the bottom row scrolls
  EXPECT_EQ(f.screen.Row(), 25);
  EXPECT_EQ(f.Row(1), "");
  f.Put("\a");
  f.screen.Flush();
  EXPECT_EQ(f.screen.Column(), 2);
  EXPECT_NE(f.terminal.written.find('\a'), std::string::npos);
}

// BS written never moves up; a character taken back in column 1 is the
// last of the row above, where the line wrapped.
TEST(Screen, WrittenBackspaceNeverMovesUpButATakeBackDoes) {
  ScreenFixture f(80, 25);
  f.Put(std::string(80, 'a'));  // the cursor wrapped to row 2
  f.Put("\b");
  EXPECT_EQ(f.screen.Row(), 2);
  EXPECT_EQ(f.screen.Column(), 1);
  f.screen.TakeBack();
  EXPECT_EQ(f.screen.Row(), 1);
  EXPECT_EQ(f.screen.Column(), 80);
  EXPECT_EQ(f.Row(1), std::string(79, 'a'));
  f.screen.TakeBack();
  EXPECT_EQ(f.screen.Column(), 79);
  EXPECT_EQ(f.Row(1), std::string(78, 'a'));
  f.Put("bc");  // the line goes on where it was taken back to
  EXPECT_EQ(f.Row(1), std::string(78, 'a') + "bc");
  EXPECT_EQ(f.screen.Row(), 2);
  EXPECT_EQ(f.screen.Column(), 1);
  ScreenFixture corner(10, 3);
  corner.screen.TakeBack();  // nothing before the top-left cell
  EXPECT_EQ(corner.screen.Row(), 1);
  EXPECT_EQ(corner.screen.Column(), 1);
}

// The window moves by half its width or height, at least one cell, until
// it holds the cursor's cell again, and never beyond the screen.
TEST(Screen, TheWindowFollowsTheCursorByHalfItsSide) {
  struct FollowCase {
    const char* what;
    int columns, rows;
    std::string put;
    int top, left;
  };
  const FollowCase cases[] = {
      {"still inside", 9, 5, "abcdefgh", 1, 1},
      {"right by 4 each time", 9, 5, "rechtsweiche_190_", 1, 13},
      {"back left", 9, 5, "rechtsweiche_190_\b\b\b\b\b\b", 1, 9},
      {"home again", 9, 5, "rechtsweiche_190_\r", 1, 1},
      {"never beyond the last column", 9, 5, std::string(79, 'x'), 1, 72},
      {"down by half the height", 9, 6, "\n\n\n\n\n\n", 4, 1},
      {"one cell at a time", 1, 1, "ab\n", 2, 3},
      {"a window of 3 moves by 1", 3, 3, "abc", 1, 2},
      {"the bottom row", 80, 24, std::string(30, '\n'), 2, 1},
  };
  for (const FollowCase& c : cases) {
    ScreenFixture f(80, 25, c.columns, c.rows);
    for (char key : c.put) {  // each key is shown before the next
      f.Put(std::string(1, key));
      f.screen.Flush();
    }
    EXPECT_EQ(f.screen.WindowTop(), c.top) << c.what;
    EXPECT_EQ(f.screen.WindowLeft(), c.left) << c.what;
  }
}

// A resize keeps every cell and the cursor, and the screen keeps its size:
// a larger terminal shows it at its top-left corner.
TEST(Screen, AResizeKeepsTheCursorEveryCellAndTheScreensSize) {
  ScreenFixture f(80, 25);
  f.Put("rechtsweiche_190_");
  f.screen.Resize(9, 25);
  EXPECT_EQ(f.screen.Column(), 18);
  EXPECT_EQ(f.screen.WindowLeft(), 13);
  f.screen.Resize(1, 1);
  EXPECT_EQ(f.screen.WindowLeft(), 18);
  EXPECT_EQ(f.screen.WindowTop(), 1);
  f.screen.Resize(80, 25);
  EXPECT_EQ(f.screen.WindowLeft(), 1);
  f.Put("links.b3d");
  EXPECT_EQ(f.Row(1), "rechtsweiche_190_links.b3d");
  f.screen.Resize(120, 40);
  EXPECT_EQ(f.screen.Columns(), 80);
  EXPECT_EQ(f.screen.Rows(), 25);
  EXPECT_EQ(f.screen.WindowColumns(), 120);
  EXPECT_EQ(f.screen.WindowRows(), 40);
  EXPECT_EQ(f.screen.WindowLeft(), 1);
  EXPECT_EQ(f.screen.WindowTop(), 1);
  EXPECT_EQ(f.Row(1), "rechtsweiche_190_links.b3d");
  f.screen.Resize(30, 10);
  EXPECT_EQ(f.screen.Columns(), 80);
  EXPECT_EQ(f.screen.Rows(), 25);
  EXPECT_EQ(f.screen.Column(), 27);
  EXPECT_EQ(f.screen.WindowLeft(), 1);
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
// cells and its cursor must be the model's window. Random writes, line
// ends, backspaces, scrolls, clears and resizes, from 1 by 1 to larger than
// the screen.
class EmulatedScreen {
 public:
  // A screen of `columns` by `rows`, on a terminal of that size, or of
  // another when the terminal changed its size since the start.
  EmulatedScreen(int columns, int rows, int terminal_columns = 0, int terminal_rows = 0)
      : vterm_(vterm_new(rows, columns)) {
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_reset(screen_, 1);
    model_.SetSize(columns, rows);
    if (terminal_columns > 0) Resize(terminal_columns, terminal_rows);
  }
  /// Whether anything since the last Check() erased the whole terminal,
  /// which a terminal may keep in its history.
  bool Erased() const {
    return terminal_.written.find("\x1b[2J") != std::string::npos ||
           terminal_.written.find("\x1b[J") != std::string::npos;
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
    const int top = model_.WindowTop(), left = model_.WindowLeft();
    for (int r = 1; r <= model_.WindowRows(); ++r) {
      for (int c = 1; c <= model_.WindowColumns(); ++c) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell);
        uint32_t shown = cell.chars[0] == 0 ? ' ' : cell.chars[0];
        uint32_t held = model_.Cell(top + r - 1, left + c - 1);
        if (shown != held) {
          return ::testing::AssertionFailure() << "cell " << r << "," << c << " shows U+"
                                               << std::hex << shown << ", the model has U+"
                                               << held;
        }
      }
    }
    if (model_.Row() < top || model_.Row() >= top + model_.WindowRows() ||
        model_.Column() < left || model_.Column() >= left + model_.WindowColumns()) {
      return ::testing::AssertionFailure() << "the cursor is outside the window";
    }
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &cursor);
    if (cursor.row + top != model_.Row() || cursor.col + left != model_.Column()) {
      return ::testing::AssertionFailure() << "cursor at " << cursor.row + 1 << ","
                                           << cursor.col + 1 << ", the model has "
                                           << model_.Row() << "," << model_.Column()
                                           << " in a window from " << top << "," << left;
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
        s.Resize(static_cast<int>(1 + next(next(4) == 0 ? 120 : 30)),
                 static_cast<int>(1 + next(next(4) == 0 ? 40 : 12)));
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

// A redraw writes every row in place, from the top-left corner, so that a
// terminal keeps no copy of the screen in its history; a terminal larger
// than the screen shows it at its top-left corner, the rest blank.
TEST(Screen, ARedrawWritesTheRowsInPlace) {
  EmulatedScreen s(40, 10);
  s.model().Clear();
  for (char c : std::string("Geben Sie bitte den Dateinamen mit Endung ein:\r\nabc")) {
    s.model().Put(static_cast<uint8_t>(c));
  }
  ASSERT_TRUE(s.Check());
  struct Size {
    int columns, rows;
  };
  for (const Size& size : {Size{20, 5}, Size{60, 15}, Size{40, 10}, Size{3, 2}, Size{132, 50}}) {
    s.Resize(size.columns, size.rows);
    EXPECT_FALSE(s.Erased()) << size.columns << "x" << size.rows;
    ASSERT_TRUE(s.Check()) << size.columns << "x" << size.rows;
    EXPECT_EQ(s.model().Columns(), 40);
    EXPECT_EQ(s.model().Rows(), 10);
  }
  EXPECT_EQ(s.model().WindowTop(), 1);
  EXPECT_EQ(s.model().WindowLeft(), 1);
  for (int i = 0; i < 12; ++i) {  // scrolled within a larger terminal
    for (char c : "line " + std::to_string(i) + "\r\n") s.model().Put(static_cast<uint8_t>(c));
  }
  s.model().Flush();
  EXPECT_FALSE(s.Erased());
  ASSERT_TRUE(s.Check());
  EXPECT_EQ(s.model().Cell(9, 6), U'1');  // "line 11", on the screen's last row but one
}

// Many lines at once, as a target on the terminal writes them: the screen
// scrolls while the window still shows rows above the bottom.
TEST(Screen, LinesWrittenAtOnceScrollBeneathAWindowThatIsNotAtTheBottom) {
  EmulatedScreen s(80, 25, 20, 5);
  s.model().Clear();
  ASSERT_TRUE(s.Check());
  for (int i = 0; i < 30; ++i) {
    for (char c : "line " + std::to_string(i) + "\r\n") s.model().Put(static_cast<uint8_t>(c));
  }
  ASSERT_TRUE(s.Check());
  EXPECT_EQ(s.model().WindowTop(), 21);
  EXPECT_EQ(s.model().Cell(24, 7), U'9');  // "line 29"
}

// A window that a small terminal moved away from the corner comes back to
// it when the terminal is again large enough to show that corner with the
// cursor.
TEST(Screen, AResizeShowsTheCornerAgainWhereTheCursorAllows) {
  ScreenFixture f(100, 30);
  f.screen.Resize(1, 9);
  f.Put(std::string(52, 'n'));
  f.screen.Flush();
  EXPECT_EQ(f.screen.WindowLeft(), 53);
  f.screen.Resize(80, 9);
  EXPECT_EQ(f.screen.WindowLeft(), 1);
  f.screen.Resize(80, 3);
  EXPECT_EQ(f.screen.WindowTop(), 1);
  f.Put("\n\n\n\n");
  f.screen.Flush();
  EXPECT_GT(f.screen.WindowTop(), 1);
  f.screen.Resize(5, 25);
  EXPECT_EQ(f.screen.WindowTop(), 1);
  EXPECT_EQ(f.screen.Column(), 53);
  EXPECT_EQ(f.screen.Row(), 5);
}

// A name typed at a prompt, with Backspace, Esc and resizes in between:
// after every key the terminal shows the model's window, the window holds
// the cursor, and the screen holds exactly what the editor holds, from
// the name's first cell on, across as many rows as it wraps to.
TEST(Screen, TheNameOnTheScreenIsTheNameTypedThroughEveryResize) {
  uint32_t seed = 4711;
  auto next = [&seed](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  for (int round = 0; round < 30; ++round) {
    const int columns = static_cast<int>(20 + next(100));
    EmulatedScreen s(columns, static_cast<int>(12 + next(20)));
    s.model().Clear();
    for (char c : std::string("Welchen Namen soll die Zieldatei bekommen?\r\n")) {
      s.model().Put(static_cast<uint8_t>(c));
    }
    LineEditor editor(s.model());
    editor.Begin();
    const int row = s.model().Row();
    std::u32string name;
    auto bytes = [&name] {
      int count = 0;
      for (char32_t c : name) count += c < 0x80 ? 1 : 2;
      return count;
    };
    for (int step = 0; step < 300; ++step) {
      uint32_t what = next(100);
      if (what < 50 && bytes() < 120) {
        char letter = static_cast<char>('a' + next(26));
        editor.Key(letter);
        name += static_cast<char32_t>(letter);
      } else if (what < 58 && bytes() < 120) {
        editor.Key(0xC3);
        editor.Key(0xA4);
        name += U'\u00e4';
      } else if (what < 80) {
        editor.Key(8);
        if (!name.empty()) name.pop_back();
      } else if (what < 83) {
        editor.Key(27);
        name.clear();
      } else {
        s.Resize(static_cast<int>(1 + next(next(3) == 0 ? 140 : 20)),
                 static_cast<int>(1 + next(next(3) == 0 ? 40 : 6)));
      }
      ASSERT_TRUE(s.Check()) << "round " << round << ", step " << step;
      const int length = static_cast<int>(name.size());
      std::u32string shown;
      for (int i = 0; i < length + columns; ++i) {
        shown += s.model().Cell(row + i / columns, 1 + i % columns);
      }
      ASSERT_TRUE(shown == name + std::u32string(static_cast<size_t>(columns), U' '))
          << "round " << round << ", step " << step;
      ASSERT_EQ(s.model().Row(), row + length / columns) << "round " << round << ", step " << step;
      ASSERT_EQ(s.model().Column(), 1 + length % columns) << "round " << round << ", step " << step;
    }
  }
}

}  // namespace
}  // namespace b3d
