// The console window as the screen, on a screen buffer in memory: taller
// than its window, with a colour and a cursor shape of its own, as Wine's
// console never is.
#include "host/win32/console_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen.h"

namespace b3d::host {
namespace {

constexpr wchar_t kOutside = L'X';
constexpr uint16_t kOutsideAttribute = 0x07;

class FakeBuffer final : public ConsoleBuffer {
 public:
  FakeBuffer(int width, int height, BufferRect window)
      : width_(width),
        height_(height),
        characters(static_cast<size_t>(width * height), kOutside),
        attributes(static_cast<size_t>(width * height), kOutsideAttribute) {
    state.window = window;
  }

  bool Describe(BufferState& out) override {
    out = state;
    return describes;
  }
  void Blank(int x, int y, int count, uint16_t attribute) override {
    for (int i = 0; i < count; ++i) Set(x + i, y, L' ', attribute);
  }
  void Write(int x, int y, const wchar_t* text, int count, uint16_t attribute) override {
    for (int i = 0; i < count; ++i) Set(x + i, y, text[i], attribute);
  }
  // As ScrollConsoleScreenBuffer does it.
  void Scroll(const BufferRect& source, const BufferRect& clip, int x, int y,
              uint16_t attribute) override {
    std::vector<wchar_t> characters_before = characters;
    std::vector<uint16_t> attributes_before = attributes;
    for (int sy = source.top; sy <= source.bottom; ++sy) {
      for (int sx = source.left; sx <= source.right; ++sx) {
        if (Inside(clip, sx, sy)) Set(sx, sy, L' ', attribute);
      }
    }
    for (int sy = source.top; sy <= source.bottom; ++sy) {
      for (int sx = source.left; sx <= source.right; ++sx) {
        int dx = x + sx - source.left, dy = y + sy - source.top;
        if (!Inside(clip, dx, dy)) continue;
        Set(dx, dy, characters_before[Index(sx, sy)], attributes_before[Index(sx, sy)]);
      }
    }
  }
  void SetCursor(int x, int y) override {
    cursor_x = x;
    cursor_y = y;
  }
  bool CursorShape(unsigned long& size, bool& visible) override {
    size = cursor_size;
    visible = cursor_visible;
    return true;
  }
  void SetCursorShape(unsigned long size, bool visible) override {
    cursor_size = size;
    cursor_visible = visible;
  }
  void Bell() override { ++bells; }

  wchar_t Character(int x, int y) const { return characters[Index(x, y)]; }
  uint16_t Attribute(int x, int y) const { return attributes[Index(x, y)]; }
  static bool Inside(const BufferRect& r, int x, int y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
  }

  BufferState state;
  bool describes = true;
  int cursor_x = -1, cursor_y = -1;
  unsigned long cursor_size = 25;
  bool cursor_visible = false;
  int bells = 0;

 private:
  size_t Index(int x, int y) const { return static_cast<size_t>(y * width_ + x); }
  void Set(int x, int y, wchar_t c, uint16_t a) {
    ASSERT_TRUE(x >= 0 && x < width_ && y >= 0 && y < height_) << x << "," << y;
    characters[Index(x, y)] = c;
    attributes[Index(x, y)] = a;
  }

  int width_, height_;
  std::vector<wchar_t> characters;
  std::vector<uint16_t> attributes;
};

struct Console {
  FakeBuffer buffer;
  ConsoleCells cells{buffer};
  Screen screen{cells};
  Console(BufferRect window, uint16_t attribute) : buffer(100, 300, window) {
    buffer.state.cursor_attribute = attribute;
    EXPECT_TRUE(cells.Start());
    screen.SetSize(cells.Columns(), cells.Rows());
    screen.Clear();
    screen.Flush();
  }
  void Put(const std::string& text) {
    for (char c : text) screen.Put(static_cast<uint8_t>(c));
    screen.Flush();
  }
  // The console window shows the screen's model in the colour found (the
  // screen has the window's size at the start); the rest of the buffer is
  // as it was; the cursor stands where the model has it.
  void ExpectWindowIsTheScreen(uint16_t attribute, const std::string& after) {
    const BufferRect& w = buffer.state.window;
    const int top = screen.WindowTop(), left = screen.WindowLeft();
    for (int y = 0; y < 300; ++y) {
      for (int x = 0; x < 100; ++x) {
        if (FakeBuffer::Inside(w, x, y)) {
          uint32_t glyph = screen.Cell(top + y - w.top, left + x - w.left);
          ASSERT_EQ(static_cast<uint32_t>(buffer.Character(x, y)), glyph)
              << x << "," << y << " after " << after;
          ASSERT_EQ(buffer.Attribute(x, y), attribute) << x << "," << y << " after " << after;
        } else {
          ASSERT_EQ(buffer.Character(x, y), kOutside) << x << "," << y << " after " << after;
          ASSERT_EQ(buffer.Attribute(x, y), kOutsideAttribute) << x << "," << y;
        }
      }
    }
    EXPECT_EQ(buffer.cursor_x, w.left + screen.Column() - left) << after;
    EXPECT_EQ(buffer.cursor_y, w.top + screen.Row() - top) << after;
  }
};

// A window of 80 by 25 in the middle of a buffer 300 rows tall, and one
// that starts right of the buffer's first column: clearing, writing,
// wrapping and scrolling stay inside it.
TEST(ConsoleCells, OnlyTheWindowIsTheScreen) {
  const BufferRect windows[] = {{0, 100, 79, 124}, {7, 3, 46, 12}};
  for (const BufferRect& window : windows) {
    Console console(window, 0x1E);
    std::string all;
    for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
    const std::string steps[] = {
        "Dieses Programm spiegelt b3d-Dateien an der z-Achse.\r\n",
        all,
        std::string(500, 'w') + "\r\n",
        "\r\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\nunten",
        "abc\b\b\bX\r\n",
    };
    std::string so_far = std::to_string(window.left) + "," + std::to_string(window.top);
    for (const std::string& step : steps) {
      console.Put(step);
      so_far += " [" + std::to_string(step.size()) + " bytes]";
      console.ExpectWindowIsTheScreen(0x1E, so_far);
    }
    console.screen.Redraw();  // row by row: each row's glyphs, then blanks to its end
    console.ExpectWindowIsTheScreen(0x1E, so_far + " and a redraw");
  }
}

// Bit 7 is the background's intensity on Windows: kept. The bits above the
// colour (the grid lines of some code pages) are not the text's.
TEST(ConsoleCells, TheColourIsTheOneUnderTheCursorAtTheStart) {
  Console console({0, 100, 79, 124}, 0x049E);
  console.Put("gelb auf hellblau\r\n");
  console.ExpectWindowIsTheScreen(0x9E, "one line");
}

TEST(ConsoleCells, TheBellSoundsAndChangesNoCell) {
  Console console({0, 0, 79, 24}, 0x07);
  console.Put("a\ab");
  EXPECT_EQ(console.buffer.bells, 1);
  console.ExpectWindowIsTheScreen(0x07, "a bell");
}

TEST(ConsoleCells, TheCursorShowsWhileTheConsoleRunsAndIsPutBackAsFound) {
  FakeBuffer buffer(100, 300, {0, 0, 79, 24});
  buffer.cursor_visible = false;
  buffer.cursor_size = 100;
  ConsoleCells cells(buffer);
  ASSERT_TRUE(cells.Start());
  EXPECT_TRUE(buffer.cursor_visible);
  EXPECT_EQ(buffer.cursor_size, 100u);
  cells.Restore();
  cells.Restore();
  EXPECT_FALSE(buffer.cursor_visible);
}

TEST(ConsoleCells, NoScreenBufferIsNoConsole) {
  FakeBuffer buffer(100, 300, {0, 0, 79, 24});
  buffer.describes = false;
  ConsoleCells cells(buffer);
  EXPECT_FALSE(cells.Start());
}

}  // namespace
}  // namespace b3d::host
