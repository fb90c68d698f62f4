#include "host/win32/console_cells.h"

#include <windows.h>

namespace b3d::host {
namespace {

COORD At(int x, int y) { return COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)}; }

constexpr wchar_t kReplacement = 0xFFFD;

}  // namespace

bool ConsoleCells::Start(void* output) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output, &info)) return false;
  output_ = output;
  left_ = info.srWindow.Left;
  top_ = info.srWindow.Top;
  columns_ = info.srWindow.Right - info.srWindow.Left + 1;
  rows_ = info.srWindow.Bottom - info.srWindow.Top + 1;
  WORD attribute = 0;
  DWORD read = 0;
  bool under_cursor = ReadConsoleOutputAttribute(output, &attribute, 1, info.dwCursorPosition,
                                                 &read) && read == 1;
  attribute_ = (under_cursor ? attribute : info.wAttributes) & 0xFF;
  CONSOLE_CURSOR_INFO cursor;
  if (GetConsoleCursorInfo(output, &cursor)) {
    cursor_saved_ = true;
    cursor_size_ = cursor.dwSize;
    cursor_visible_ = cursor.bVisible != FALSE;
    cursor.bVisible = TRUE;
    SetConsoleCursorInfo(output, &cursor);
  }
  return true;
}

void ConsoleCells::Restore() {
  if (!cursor_saved_) return;
  WriteRun();
  CONSOLE_CURSOR_INFO cursor{cursor_size_, cursor_visible_ ? TRUE : FALSE};
  SetConsoleCursorInfo(output_, &cursor);
  cursor_saved_ = false;
}

void ConsoleCells::FillRow(int row) {
  DWORD done = 0;
  COORD at = At(left_, top_ + row - 1);
  FillConsoleOutputCharacterW(output_, L' ', static_cast<DWORD>(columns_), at, &done);
  FillConsoleOutputAttribute(output_, attribute_, static_cast<DWORD>(columns_), at, &done);
}

void ConsoleCells::Clear() {
  run_length_ = 0;
  for (int row = 1; row <= rows_; ++row) FillRow(row);
  cursor_row_ = cursor_column_ = 1;
}

void ConsoleCells::Cells(int row, int column, const uint32_t* glyphs, int count) {
  bool continues = run_length_ > 0 && row == run_row_ && column == run_column_ + run_length_;
  if (!continues) {
    WriteRun();
    run_row_ = row;
    run_column_ = column;
  }
  for (int i = 0; i < count; ++i) {
    if (run_length_ == kRunCapacity) {
      WriteRun();
      run_row_ = row;
      run_column_ = column + i;
    }
    run_[run_length_++] = glyphs[i] <= 0xFFFF ? static_cast<wchar_t>(glyphs[i]) : kReplacement;
  }
}

void ConsoleCells::WriteRun() {
  if (run_length_ == 0) return;
  COORD at = At(left_ + run_column_ - 1, top_ + run_row_ - 1);
  DWORD done = 0;
  WriteConsoleOutputCharacterW(output_, run_, static_cast<DWORD>(run_length_), at, &done);
  FillConsoleOutputAttribute(output_, attribute_, static_cast<DWORD>(run_length_), at, &done);
  run_length_ = 0;
}

void ConsoleCells::ScrollUp() {
  WriteRun();
  SMALL_RECT window{static_cast<SHORT>(left_), static_cast<SHORT>(top_),
                    static_cast<SHORT>(left_ + columns_ - 1), static_cast<SHORT>(top_ + rows_ - 1)};
  SMALL_RECT moved = window;
  moved.Top = static_cast<SHORT>(top_ + 1);
  CHAR_INFO blank;
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = attribute_;
  if (rows_ > 1) ScrollConsoleScreenBufferW(output_, &moved, &window, At(left_, top_), &blank);
  FillRow(rows_);
}

void ConsoleCells::Bell() {
  WriteRun();
  DWORD done = 0;
  WriteConsoleW(output_, L"\a", 1, &done, nullptr);
}

void ConsoleCells::Cursor(int row, int column) {
  cursor_row_ = row;
  cursor_column_ = column;
}

void ConsoleCells::Flush() {
  WriteRun();
  SetConsoleCursorPosition(output_, At(left_ + cursor_column_ - 1, top_ + cursor_row_ - 1));
}

}  // namespace b3d::host
