#pragma once

#include <cstdint>

#include "host/terminal.h"

namespace b3d {

/// The PC text screen: a model of its cells and cursor, mirrored onto the
/// terminal. Every byte takes one cell. Each change is emitted at once into
/// a buffer that Flush() hands to the terminal in one write.
///
/// The sequences it emits (ECMA-48), and nothing else:
///   ESC [ H ESC [ 2 J   cursor home, erase the whole screen (clearing)
///   ESC [ r ; c H       cursor to row r, column c
///   CR                  column 1 of the same row
///   CR LF               column 1 of the next row; on the bottom row the
///                       terminal scrolls, in its colours in force
///   BS, BEL             one column left (never at column 1), the bell
///   UTF-8 glyphs        code page 437 pictures of bytes 0-31 and 127-255
///   ESC [ 6 n           where is the cursor? (answered ESC [ r ; c R)
/// No colours are set: text keeps the colours the terminal had at start.
class Screen {
 public:
  static constexpr int kMaxSide = 255;

  explicit Screen(host::Terminal& terminal) : terminal_(terminal) {}

  /// The size is fixed once, at console start; 0 counts as 80 by 25 and
  /// more than 255 as 255.
  void SetSize(int columns, int rows);
  void Clear();
  /// Puts one character by the PC's rules for BEL, BS, CR, LF and the rest.
  void Put(uint8_t code);
  void Flush();
  /// Asks the terminal where its cursor stands, at once.
  void RequestCursorPosition();
  /// The cursor moved behind the model's back (output that reached the
  /// terminal through a file); the cells are stale from here on.
  void CursorMovedTo(int row, int column);

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  int Row() const { return row_; }
  int Column() const { return column_; }
  uint8_t Cell(int row, int column) const { return cells_[row - 1][column - 1]; }

 private:
  void PutCharacter(uint8_t code);
  void LineFeed();
  void ScrollUp();
  void EmitMoveTo(int row, int column);
  void Emit(const char* text);
  void EmitNumber(int value);

  host::Terminal& terminal_;
  int columns_ = 80;
  int rows_ = 25;
  int row_ = 1;
  int column_ = 1;
  uint8_t cells_[kMaxSide][kMaxSide] = {};
  static constexpr int kOutputSize = 4096;
  uint8_t output_[kOutputSize];
  int output_length_ = 0;
};

}  // namespace b3d
