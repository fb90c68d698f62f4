#include "console/screen.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "console/cp437.h"
#include "text/utf8.h"
#include "text/control_codes.h"

namespace b3d {
namespace {

constexpr uint32_t kBlank = ' ';

int Side(int reported, int if_unknown) {
  if (reported <= 0) return if_unknown;
  return std::min(reported, Screen::kMaxSide);
}

// The window's corner on one axis: within the screen, and moved by half the
// window's side until it holds the cursor. A window as large as the screen
// or larger shows it from its first cell.
int Follow(int corner, int side, int screen_side, int cursor) {
  if (side >= screen_side) return 1;
  int step = std::max(1, side / 2);
  int last_corner = screen_side - side + 1;
  corner = std::clamp(corner, 1, last_corner);
  while (cursor < corner) corner = std::max(1, corner - step);
  while (cursor > corner + side - 1) corner = std::min(last_corner, corner + step);
  return corner;
}

}  // namespace

void Screen::SetSize(int columns, int rows) {
  columns_ = Side(columns, kUnknownColumns);
  rows_ = Side(rows, kUnknownRows);
  SetWindowSize(columns, rows);
}

void Screen::SetWindowSize(int columns, int rows) {
  window_columns_ = Side(columns, columns_);
  window_rows_ = Side(rows, rows_);
  writer_.SetSize(window_columns_, window_rows_);
  FollowCursor();
}

void Screen::BlankRows(int from, int to) {
  for (int r = from; r <= to; ++r) {
    for (int c = 0; c < kMaxSide; ++c) cells_[r - 1][c] = kBlank;
  }
}

void Screen::Resize(int columns, int rows) {
  // The window is found anew from the corner: a terminal wide or tall
  // enough shows the screen from its first column and row again, not the
  // part a smaller one had moved to.
  top_ = left_ = 1;
  SetWindowSize(columns, rows);
  Redraw();
}

bool Screen::FollowCursor() {
  int top = Follow(top_, window_rows_, rows_, row_);
  int left = Follow(left_, window_columns_, columns_, column_);
  bool moved = top != top_ || left != left_;
  top_ = top;
  left_ = left;
  return moved;
}

bool Screen::InWindow(int row, int column) const {
  return row >= top_ && row < top_ + window_rows_ && column >= left_ &&
         column < left_ + window_columns_;
}

void Screen::Clear() {
  BlankRows(1, rows_);
  row_ = column_ = top_ = left_ = 1;
  redraw_pending_ = false;
  writer_.Clear();
}

void Screen::Put(uint8_t code) {
  switch (code) {
    case kBel:
      writer_.Bell();
      break;
    case kBackspace:
      if (column_ > 1) --column_;
      break;
    case kCr:
      column_ = 1;
      break;
    case kLf:
      LineFeed();
      break;
    default:
      PutGlyph(Cp437Glyph(code));
  }
}

// Nothing of the row above is left once it scrolled off the top.
void Screen::TakeBack() {
  if (column_ > 1) {
    --column_;
  } else if (row_ > 1) {
    --row_;
    column_ = columns_;
  } else {
    return;
  }
  PutCell(kBlank);
}

// A glyph into the cell under the cursor, which stays.
void Screen::PutCell(uint32_t glyph) {
  assert(row_ >= 1 && row_ <= rows_ && column_ >= 1 && column_ <= columns_);
  cells_[row_ - 1][column_ - 1] = glyph;
  if (!redraw_pending_ && InWindow(row_, column_)) {
    writer_.Cells(row_ - top_ + 1, column_ - left_ + 1, &glyph, 1);
  }
}

// The cursor moves on after the last column at once, as the PC moves it.
void Screen::PutGlyph(uint32_t code_point) {
  PutCell(code_point);
  if (column_ < columns_) {
    ++column_;
    return;
  }
  column_ = 1;
  LineFeed();
}

void Screen::PutCharacter(const uint8_t* bytes, int count) {
  if (count == 1) {
    Put(bytes[0]);
  } else {
    PutGlyph(Cp437Shown(Utf8Decode(bytes, count)));
  }
}

void Screen::LineFeed() {
  if (row_ < rows_) {
    ++row_;
  } else {
    ScrollUp();
  }
}

// A window on the bottom row scrolls with the terminal; any other shows
// other rows now, and is drawn anew.
void Screen::ScrollUp() {
  std::memmove(cells_[0], cells_[1], sizeof cells_[0] * static_cast<size_t>(rows_ - 1));
  BlankRows(rows_, rows_);
  if (redraw_pending_) return;
  if (WindowAtBottom()) {
    writer_.ScrollUp();
  } else {
    redraw_pending_ = true;
  }
}

void Screen::Redraw() {
  redraw_pending_ = true;
  Flush();
}

// Row by row in place, never by clearing the terminal: a terminal that
// keeps what a clear takes away in its history would gain a copy each time.
void Screen::DrawWindow() {
  for (int r = 0; r < window_rows_; ++r) {
    uint32_t glyphs[kMaxSide];
    int length = 0;
    for (int c = 0; c < window_columns_; ++c) {
      glyphs[c] = Cell(top_ + r, left_ + c);
      if (glyphs[c] != kBlank) length = c + 1;
    }
    writer_.Row(r + 1, glyphs, length);
  }
  redraw_pending_ = false;
}

void Screen::Flush() {
  if (FollowCursor()) redraw_pending_ = true;
  if (redraw_pending_) DrawWindow();
  writer_.Cursor(row_ - top_ + 1, column_ - left_ + 1);
  writer_.Flush();
}

}  // namespace b3d
