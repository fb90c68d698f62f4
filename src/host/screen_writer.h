#pragma once

#include <cstdint>

namespace b3d::host {

/// Where the console's screen model sends its changes. Rows and columns
/// count from 1 at the top-left corner; a glyph is a Unicode code point that
/// takes one cell. A terminal of escape sequences and a console of real
/// cells each turn these into their own calls.
class ScreenWriter {
 public:
  /// The screen's size, at start and after every resize.
  virtual void SetSize(int columns, int rows) = 0;
  /// Every cell blank, the cursor in the top-left corner.
  virtual void Clear() = 0;
  /// `count` glyphs from `row`, `column` on, all on that row.
  virtual void Cells(int row, int column, const uint32_t* glyphs, int count) = 0;
  /// A whole row anew: `count` glyphs from its first column on, and blanks
  /// from there to its end.
  virtual void Row(int row, const uint32_t* glyphs, int count) = 0;
  /// Every row moves up by one; the bottom row becomes blank.
  virtual void ScrollUp() = 0;
  virtual void Bell() = 0;
  /// Text from here on does not blink; no other attribute changes.
  virtual void NoBlinking() = 0;
  /// Where the cursor is to stand once the changes are shown.
  virtual void Cursor(int row, int column) = 0;
  /// Shows every change so far, and the cursor.
  virtual void Flush() = 0;

 protected:
  ~ScreenWriter() = default;
};

}  // namespace b3d::host
