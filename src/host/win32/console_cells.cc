/*
 * Gathers glyphs that follow each other into one run and sends it to the console buffer in a
 * single write, turning rows and columns counted from 1 into buffer cells. Scrolling, the bell and
 * Flush write out the waiting run first, so that effects reach the console in the order they were
 * asked for. Start must succeed before anything is drawn, since every place is reckoned from the
 * window it finds.
 */
#include "host/win32/console_cells.h"

namespace b3d::host {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;

}  // namespace

bool ConsoleCells::Start() {
  BufferState state;
  if (!buffer_.Describe(state)) return false;
  window_ = state.window;
  // The edges are inclusive: left 0 and right 79 make 80 columns.
  columns_ = window_.right - window_.left + 1;
  rows_ = window_.bottom - window_.top + 1;
  attribute_ = state.cursor_attribute & 0xFF;
  cursor_saved_ = buffer_.CursorShape(cursor_size_, cursor_visible_);
  if (cursor_saved_) buffer_.SetCursorShape(cursor_size_, true);
  return true;
}

void ConsoleCells::Restore() {
  WriteRun();
  if (!cursor_saved_) return;
  buffer_.SetCursorShape(cursor_size_, cursor_visible_);
  cursor_saved_ = false;
}

void ConsoleCells::BlankRow(int row) {
  buffer_.Blank(window_.left, window_.top + row - 1, columns_, attribute_);
}

void ConsoleCells::Clear() {
  // The waiting run is dropped, not written, as its cells are blanked next.
  run_length_ = 0;
  for (int row = 1; row <= rows_; ++row) BlankRow(row);
  cursor_row_ = cursor_column_ = 1;
}

void ConsoleCells::Cells(int row, int column, const uint32_t* glyphs, int count) {
  // A run at column 5 holding 3 glyphs is continued only at column 8 of the same row.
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
    // One glyph must stay one cell; above 0xFFFF it would take two UTF-16 units.
    run_[run_length_++] = glyphs[i] <= 0xFFFF ? static_cast<wchar_t>(glyphs[i]) : kReplacement;
  }
}

void ConsoleCells::Row(int row, const uint32_t* glyphs, int count) {
  Cells(row, 1, glyphs, count);
  WriteRun();
  if (count < columns_) {
    buffer_.Blank(window_.left + count, window_.top + row - 1, columns_ - count, attribute_);
  }
}

void ConsoleCells::WriteRun() {
  if (run_length_ == 0) return;
  buffer_.Write(window_.left + run_column_ - 1, window_.top + run_row_ - 1, run_, run_length_,
                attribute_);
  run_length_ = 0;
}

// The window's rows move up by one; the rows of the buffer above and below
// it stay as they are.
void ConsoleCells::ScrollUp() {
  WriteRun();
  // A window of one row has nothing to move up, only its row to blank.
  if (rows_ > 1) {
    BufferRect below_top = window_;
    below_top.top = window_.top + 1;
    buffer_.Scroll(below_top, window_, window_.left, window_.top, attribute_);
  }
  BlankRow(rows_);
}

void ConsoleCells::Bell() {
  WriteRun();
  buffer_.Bell();
}

void ConsoleCells::Cursor(int row, int column) {
  cursor_row_ = row;
  cursor_column_ = column;
}

void ConsoleCells::Flush() {
  WriteRun();
  buffer_.SetCursor(window_.left + cursor_column_ - 1, window_.top + cursor_row_ - 1);
}

}  // namespace b3d::host
