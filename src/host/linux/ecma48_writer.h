#pragma once

#include <cstdint>

#include "host/screen_writer.h"

namespace b3d::host {

/// Where the writer's bytes go: the terminal, or a test's record of them.
class ByteOutput {
 public:
  /// Writes all bytes, going on after short writes.
  virtual void Write(const uint8_t* bytes, int count) = 0;
  /// Told after every change is shown: the cursor stands in the first
  /// column, or not.
  virtual void NoteCursor(bool in_first_column) { static_cast<void>(in_first_column); }

 protected:
  ~ByteOutput() = default;
};

/// Writes `code_point` as UTF-8 to `out` (room for 4); returns the count.
int EncodeUtf8(uint32_t code_point, uint8_t* out);

/// The screen's changes as plain ECMA-48 for a Linux terminal, collected in a
/// fixed buffer and handed over in one write at Flush(). It keeps track of
/// the terminal's cursor, so that it moves the cursor only where the text
/// does not already take it.
///
/// The sequences it emits, and nothing else:
///   ESC [ H ESC [ 2 J   cursor home, erase the whole screen (clearing)
///   ESC [ r ; c H       cursor to row r, column c
///   ESC [ K             erase to the end of the row (a row drawn anew)
///   ESC [ 2 5 m         blinking off (no other attribute changes)
///   CR                  column 1 of the same row
///   BS                  one column left
///   CR LF               on the bottom row: the terminal scrolls up one row,
///                       in the colours in force
///   BEL                 the bell
///   UTF-8 glyphs        one cell each; none of them is a control code
/// No colours are set: text keeps the colours the terminal had at start.
class Ecma48Writer final : public ScreenWriter {
 public:
  explicit Ecma48Writer(ByteOutput& sink) : sink_(sink) {}

  void SetSize(int columns, int rows) override;
  void Clear() override;
  void Cells(int row, int column, const uint32_t* glyphs, int count) override;
  void Row(int row, const uint32_t* glyphs, int count) override;
  void ScrollUp() override;
  void Bell() override { Emit("\a"); }
  void NoBlinking() override { Emit("\x1b[25m"); }
  void Cursor(int row, int column) override;
  void Flush() override;

 private:
  void MoveTo(int row, int column);
  void Emit(const char* text);
  void EmitBytes(const uint8_t* bytes, int count);
  void EmitNumber(int value);

  ByteOutput& sink_;
  int columns_ = 80;
  int rows_ = 25;
  // Where the terminal's cursor stands; after the last column the terminal
  // waits to wrap, and only an explicit move is trusted.
  int row_ = 0;
  int column_ = 0;
  bool known_ = false;
  bool pending_wrap_ = false;
  int wanted_row_ = 1;
  int wanted_column_ = 1;
  static constexpr int kOutputSize = 4096;
  uint8_t output_[kOutputSize];
  int output_length_ = 0;
};

}  // namespace b3d::host
