#include "console/screen.h"

#include <cstring>

#include "console/cp437.h"

namespace b3d {
namespace {

constexpr uint8_t kBel = 7;
constexpr uint8_t kBs = 8;
constexpr uint8_t kLf = 10;
constexpr uint8_t kCr = 13;
constexpr uint8_t kBlank = ' ';

int Side(int reported, int if_unknown) {
  if (reported <= 0) return if_unknown;
  return reported > Screen::kMaxSide ? Screen::kMaxSide : reported;
}

}  // namespace

void Screen::SetSize(int columns, int rows) {
  columns_ = Side(columns, 80);
  rows_ = Side(rows, 25);
}

void Screen::Clear() {
  std::memset(cells_, kBlank, sizeof cells_);
  row_ = column_ = 1;
  Emit("\x1b[H\x1b[2J");
}

void Screen::Put(uint8_t code) {
  switch (code) {
    case kBel:
      Emit("\a");
      break;
    case kBs:
      if (column_ > 1) {
        --column_;
        Emit("\b");
      }
      break;
    case kCr:
      column_ = 1;
      Emit("\r");
      break;
    case kLf:
      LineFeed();
      break;
    default:
      PutCharacter(code);
  }
}

// The terminal is never left in its pending-wrap state: after the last
// column the cursor is moved on explicitly, as the PC moves it at once.
void Screen::PutCharacter(uint8_t code) {
  cells_[row_ - 1][column_ - 1] = code;
  Emit(Cp437Glyph(code));
  if (column_ < columns_) {
    ++column_;
    return;
  }
  column_ = 1;
  Emit("\r\n");
  if (row_ < rows_) {
    ++row_;
  } else {
    ScrollUp();
  }
}

// A bare LF is not trusted to keep the column (output processing and
// newline modes differ), so the column is set again explicitly.
void Screen::LineFeed() {
  if (row_ < rows_) {
    ++row_;
  } else {
    Emit("\r\n");
    ScrollUp();
  }
  EmitMoveTo(row_, column_);
}

void Screen::ScrollUp() {
  std::memmove(cells_[0], cells_[1], sizeof cells_[0] * static_cast<size_t>(rows_ - 1));
  std::memset(cells_[rows_ - 1], kBlank, sizeof cells_[0]);
}

void Screen::RequestCursorPosition() {
  Emit("\x1b[6n");
  Flush();
}

void Screen::CursorMovedTo(int row, int column) {
  row_ = row < 1 ? 1 : (row > rows_ ? rows_ : row);
  column_ = column < 1 ? 1 : (column > columns_ ? columns_ : column);
}

void Screen::EmitMoveTo(int row, int column) {
  Emit("\x1b[");
  EmitNumber(row);
  Emit(";");
  EmitNumber(column);
  Emit("H");
}

void Screen::EmitNumber(int value) {
  char digits[4];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && count < 4);
  char text[5];
  for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
  text[count] = '\0';
  Emit(text);
}

void Screen::Emit(const char* text) {
  size_t length = std::strlen(text);
  if (output_length_ + static_cast<int>(length) > kOutputSize) Flush();
  std::memcpy(output_ + output_length_, text, length);
  output_length_ += static_cast<int>(length);
}

void Screen::Flush() {
  if (output_length_ == 0) return;
  terminal_.Write(output_, output_length_);
  output_length_ = 0;
}

}  // namespace b3d
