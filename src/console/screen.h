#pragma once

#include <cstdint>

#include "host/screen_writer.h"

namespace b3d {

/// The PC text screen: a model of its cells and cursor, whose every change
/// goes to a writer at once, and which can draw itself anew whenever the
/// terminal lost what it showed. Every character takes one cell.
///
/// The screen is at least 80 by 25, as the PC's colour text mode; a terminal
/// that is smaller shows a window of it, of the terminal's size, which
/// always holds the cursor's cell. When the cursor would leave it, the
/// window moves by half its width or height (at least one cell) until it
/// holds the cursor again, and is drawn anew. The writer only ever sees the
/// window: its rows and columns count from the window's corner.
class Screen {
 public:
  static constexpr int kMaxSide = 255;
  static constexpr int kLeastColumns = 80;
  static constexpr int kLeastRows = 25;

  explicit Screen(host::ScreenWriter& writer) : writer_(writer) {}

  /// The terminal's size at console start; 0 counts as 80 by 25 and more
  /// than 255 as 255.
  void SetSize(int columns, int rows);
  /// The terminal has a new size during the run: the screen grows with it,
  /// never shrinks, and keeps every cell; the window takes the new size and
  /// is placed as the cursor would move it from the top-left corner, so that
  /// all of the screen that fits is in view. All is drawn anew.
  void Resize(int columns, int rows);
  void Clear();
  /// Puts one byte by the PC's rules for BEL, BS, CR, LF; any other byte is
  /// its code page 437 glyph.
  void Put(uint8_t code);
  /// Puts one character given as a Unicode code point.
  void PutGlyph(uint32_t code_point);
  /// Puts one typed character: a single byte by Put(), a UTF-8 sequence of
  /// one cell as its glyph.
  void PutCharacter(const uint8_t* bytes, int count);
  /// Backspace, blank, Backspace: the character before the cursor taken
  /// back, as an echo does it.
  void TakeBack();
  /// Draws every cell of the window anew, then the cursor.
  void Redraw();
  void NoBlinking() { writer_.NoBlinking(); }
  /// Shows every change, and the cursor where the model has it; first moves
  /// the window when the cursor has left it.
  void Flush();

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  int Row() const { return row_; }
  int Column() const { return column_; }
  /// The window the terminal shows: its top-left cell and its size.
  int WindowTop() const { return top_; }
  int WindowLeft() const { return left_; }
  int WindowColumns() const { return window_columns_; }
  int WindowRows() const { return window_rows_; }
  /// The glyph in a cell, as a Unicode code point.
  uint32_t Cell(int row, int column) const {
    uint32_t glyph = cells_[row - 1][column - 1];
    return glyph == 0 ? ' ' : glyph;
  }

 private:
  void SetWindowSize(int columns, int rows);
  bool FollowCursor();
  bool InWindow(int row, int column) const;
  bool WindowAtBottom() const { return top_ + window_rows_ - 1 == rows_; }
  void DrawWindow();
  void LineFeed();
  void ScrollUp();
  void BlankRows(int from, int to);

  host::ScreenWriter& writer_;
  int columns_ = kLeastColumns;
  int rows_ = kLeastRows;
  int row_ = 1;
  int column_ = 1;
  int top_ = 1;
  int left_ = 1;
  int window_columns_ = kLeastColumns;
  int window_rows_ = kLeastRows;
  bool redraw_pending_ = false;  // the terminal shows what the window no longer holds
  // Cells beyond the screen's size are blank; 0 is a blank too.
  uint32_t cells_[kMaxSide][kMaxSide] = {};
};

}  // namespace b3d
