#include "console/screen.h"

#include <cstring>

#include "console/cp437.h"
#include "text/control_codes.h"

namespace b3d {
namespace {

constexpr uint32_t kBlank = ' ';

int Side(int reported, int if_unknown) {
  if (reported <= 0) return if_unknown;
  return reported > Screen::kMaxSide ? Screen::kMaxSide : reported;
}

}  // namespace

void Screen::SetSize(int columns, int rows) {
  columns_ = Side(columns, 80);
  rows_ = Side(rows, 25);
  writer_.SetSize(columns_, rows_);
}

void Screen::BlankRows(int from, int to) {
  for (int r = from; r <= to; ++r) {
    for (int c = 0; c < kMaxSide; ++c) cells_[r - 1][c] = kBlank;
  }
}

void Screen::Resize(int columns, int rows) {
  int new_columns = Side(columns, columns_);
  int new_rows = Side(rows, rows_);
  if (row_ > new_rows) {  // keep the cursor's row in view
    int lost = row_ - new_rows;
    std::memmove(cells_[0], cells_[lost], sizeof cells_[0] * static_cast<size_t>(rows_ - lost));
    BlankRows(rows_ - lost + 1, rows_);
    row_ -= lost;
  }
  // What a narrower screen cannot show stays in the model, and comes back
  // when the screen grows again.
  if (new_rows < rows_) BlankRows(new_rows + 1, rows_);
  if (new_rows > rows_) BlankRows(rows_ + 1, new_rows);
  if (column_ > new_columns) column_ = new_columns;
  columns_ = new_columns;
  rows_ = new_rows;
  writer_.SetSize(columns_, rows_);
  Redraw();
}

void Screen::Clear() {
  BlankRows(1, rows_);
  row_ = column_ = 1;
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

// The cursor moves on after the last column at once, as the PC moves it.
void Screen::TakeBack() {
  Put(kBackspace);
  Put(' ');
  Put(kBackspace);
}

void Screen::PutGlyph(uint32_t code_point) {
  cells_[row_ - 1][column_ - 1] = code_point;
  writer_.Cells(row_, column_, &code_point, 1);
  if (column_ < columns_) {
    ++column_;
    return;
  }
  column_ = 1;
  LineFeed();
}

void Screen::LineFeed() {
  if (row_ < rows_) {
    ++row_;
  } else {
    ScrollUp();
  }
}

void Screen::ScrollUp() {
  std::memmove(cells_[0], cells_[1], sizeof cells_[0] * static_cast<size_t>(rows_ - 1));
  BlankRows(rows_, rows_);
  writer_.ScrollUp();
}

void Screen::Redraw() {
  writer_.Clear();
  for (int r = 1; r <= rows_; ++r) {
    uint32_t glyphs[kMaxSide];
    int length = 0;
    for (int c = 1; c <= columns_; ++c) {
      glyphs[c - 1] = Cell(r, c);
      if (glyphs[c - 1] != kBlank) length = c;
    }
    if (length > 0) writer_.Cells(r, 1, glyphs, length);
  }
  Flush();
}

void Screen::Flush() {
  writer_.Cursor(row_, column_);
  writer_.Flush();
}

}  // namespace b3d
