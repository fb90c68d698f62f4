#pragma once

#include <cstdint>

#include "host/screen_writer.h"

namespace b3d {

/// The PC text screen: a model of its cells and cursor, whose every change
/// goes to a writer at once, and which can draw itself anew whenever the
/// terminal lost what it showed. Every character takes one cell.
///
/// The screen has the terminal's size at console start and keeps it for the
/// whole run, as the PC's text mode did. The terminal shows a window of it,
/// of the terminal's size. A terminal smaller than the screen shows the part
/// that holds the cursor's cell: when the cursor would leave it, the window
/// moves by half its width or height (at least one cell) until it holds the
/// cursor again, and is drawn anew. A terminal larger than the screen shows
/// all of it at its top-left corner, and the rest of the window is blank.
/// The writer only ever sees the window: its rows and columns count from
/// the window's corner.
class Screen {
 public:
  static constexpr int kMaxSide = 255;
  /// The size of a terminal that tells none.
  static constexpr int kUnknownColumns = 80;
  static constexpr int kUnknownRows = 25;

  explicit Screen(host::ScreenWriter& writer) : writer_(writer) {}

  /// The terminal's size at console start, the screen's from then on; 0
  /// counts as 80 by 25 and more than 255 as 255.
  void SetSize(int columns, int rows);
  /// The terminal has a new size during the run: the screen keeps its size
  /// and every cell; the window takes the new size and is placed as the
  /// cursor would move it from the top-left corner, so that all of the
  /// screen that fits is in view. All is drawn anew.
  void Resize(int columns, int rows);
  void Clear();
  /// Puts one byte by the PC's rules for BEL, BS, CR, LF; any other byte is
  /// its code page 437 glyph.
  void Put(uint8_t code);
  /// Puts one character given as a Unicode code point.
  void PutGlyph(uint32_t code_point);
  /// Puts one typed character: a single byte by Put(), a UTF-8 sequence as
  /// its glyph where the PC has it, otherwise as `?`.
  void PutCharacter(const uint8_t* bytes, int count);
  /// The character before the cursor taken back, as an echo does it: the
  /// cursor steps back and that cell is blanked. In column 1 the character
  /// before is the last of the row above, where a typed line wrapped.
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
  /// The window the terminal shows: its top-left cell and its size, which
  /// is the terminal's and may be larger than the screen.
  int WindowTop() const { return top_; }
  int WindowLeft() const { return left_; }
  int WindowColumns() const { return window_columns_; }
  int WindowRows() const { return window_rows_; }
  /// The glyph in a cell, as a Unicode code point; beyond the screen, a
  /// blank.
  uint32_t Cell(int row, int column) const {
    if (row > rows_ || column > columns_) return ' ';
    uint32_t glyph = cells_[row - 1][column - 1];
    return glyph == 0 ? ' ' : glyph;
  }

 private:
  void SetWindowSize(int columns, int rows);
  bool FollowCursor();
  bool InWindow(int row, int column) const;
  // The terminal's own scroll moves the screen's rows only where the
  // window's bottom row is the screen's.
  bool WindowAtBottom() const { return top_ + window_rows_ - 1 == rows_; }
  void DrawWindow();
  void LineFeed();
  void ScrollUp();
  void BlankRows(int from, int to);
  void PutCell(uint32_t glyph);

  host::ScreenWriter& writer_;
  int columns_ = kUnknownColumns;
  int rows_ = kUnknownRows;
  int row_ = 1;
  int column_ = 1;
  int top_ = 1;
  int left_ = 1;
  int window_columns_ = kUnknownColumns;
  int window_rows_ = kUnknownRows;
  bool redraw_pending_ = false;  // the terminal shows what the window no longer holds
  // 0 is a blank too.
  uint32_t cells_[kMaxSide][kMaxSide] = {};
};

}  // namespace b3d
