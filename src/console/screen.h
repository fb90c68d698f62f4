#pragma once

#include <cstdint>

#include "host/screen_writer.h"

namespace b3d {

/// The PC text screen: a model of its cells and cursor, whose every change
/// goes to a writer at once, and which can draw itself anew whenever the
/// terminal lost what it showed. Every character takes one cell.
class Screen {
 public:
  static constexpr int kMaxSide = 255;

  explicit Screen(host::ScreenWriter& writer) : writer_(writer) {}

  /// The size at console start; 0 counts as 80 by 25 and more than 255 as
  /// 255.
  void SetSize(int columns, int rows);
  /// A new size during the run: the rows that fit stay, with the cursor's
  /// row kept in view; a row shows what fits from its left edge, and the
  /// rest comes back when the screen grows again. All is drawn anew.
  void Resize(int columns, int rows);
  void Clear();
  /// Puts one byte by the PC's rules for BEL, BS, CR, LF; any other byte is
  /// its code page 437 glyph.
  void Put(uint8_t code);
  /// Puts one character given as a Unicode code point.
  void PutGlyph(uint32_t code_point);
  /// Backspace, blank, Backspace: the character before the cursor taken
  /// back, as an echo does it.
  void TakeBack();
  /// Draws every cell anew, then the cursor.
  void Redraw();
  void NoBlinking() { writer_.NoBlinking(); }
  /// Shows every change, and the cursor where the model has it.
  void Flush();

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  int Row() const { return row_; }
  int Column() const { return column_; }
  /// The glyph in a cell, as a Unicode code point.
  uint32_t Cell(int row, int column) const {
    uint32_t glyph = cells_[row - 1][column - 1];
    return glyph == 0 ? ' ' : glyph;
  }

 private:
  void LineFeed();
  void ScrollUp();
  void BlankRows(int from, int to);

  host::ScreenWriter& writer_;
  int columns_ = 80;
  int rows_ = 25;
  int row_ = 1;
  int column_ = 1;
  // Rows below the current size are blank; 0 is a blank too.
  uint32_t cells_[kMaxSide][kMaxSide] = {};
};

}  // namespace b3d
