#include "host/linux/ecma48_writer.h"

#include <cassert>
#include <cstring>

#include "text/decimal.h"

namespace b3d::host {

int EncodeUtf8(uint32_t code_point, uint8_t* out) {
  if (code_point < 0x80) {
    out[0] = static_cast<uint8_t>(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    out[0] = static_cast<uint8_t>(0xC0 | (code_point >> 6));
    out[1] = static_cast<uint8_t>(0x80 | (code_point & 0x3F));
    return 2;
  }
  if (code_point < 0x10000) {
    out[0] = static_cast<uint8_t>(0xE0 | (code_point >> 12));
    out[1] = static_cast<uint8_t>(0x80 | ((code_point >> 6) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | (code_point & 0x3F));
    return 3;
  }
  out[0] = static_cast<uint8_t>(0xF0 | (code_point >> 18));
  out[1] = static_cast<uint8_t>(0x80 | ((code_point >> 12) & 0x3F));
  out[2] = static_cast<uint8_t>(0x80 | ((code_point >> 6) & 0x3F));
  out[3] = static_cast<uint8_t>(0x80 | (code_point & 0x3F));
  return 4;
}

void Ecma48Writer::SetSize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  known_ = false;
}

void Ecma48Writer::Clear() {
  Emit("\x1b[H\x1b[2J");
  row_ = column_ = 1;
  known_ = true;
  pending_wrap_ = false;
}

void Ecma48Writer::Cells(int row, int column, const uint32_t* glyphs, int count) {
  MoveTo(row, column);
  for (int i = 0; i < count; ++i) {
    uint8_t bytes[4];
    EmitBytes(bytes, EncodeUtf8(glyphs[i], bytes));
  }
  column_ += count;
  if (column_ > columns_) {
    column_ = columns_;
    pending_wrap_ = true;
  }
}

// A row that the glyphs fill leaves the cursor waiting to wrap, where an
// erase would take the last glyph away again.
void Ecma48Writer::Row(int row, const uint32_t* glyphs, int count) {
  Cells(row, 1, glyphs, count);
  if (count < columns_) Emit("\x1b[K");
}

// A line feed on the bottom row scrolls; CR first, so that it works with
// and without the terminal's newline translation, and out of a pending wrap.
void Ecma48Writer::ScrollUp() {
  if (!known_ || row_ != rows_) MoveTo(rows_, 1);
  Emit("\r\n");
  column_ = 1;
  pending_wrap_ = false;
}

void Ecma48Writer::Cursor(int row, int column) {
  wanted_row_ = row;
  wanted_column_ = column;
}

void Ecma48Writer::Flush() {
  MoveTo(wanted_row_, wanted_column_);
  if (output_length_ > 0) sink_.Write(output_, output_length_);
  output_length_ = 0;
  sink_.NoteCursor(column_ == 1 && !pending_wrap_);
}

void Ecma48Writer::MoveTo(int row, int column) {
  // Out of a pending wrap only an explicit move is certain: on a terminal
  // of one column a CR moves nothing, and some keep the wrap pending then.
  if (known_ && row == row_ && !pending_wrap_) {
    if (column == 1 && column_ != 1) {
      Emit("\r");
      column_ = 1;
      pending_wrap_ = false;
      return;
    }
    if (column == column_) return;
    if (column == column_ - 1) {
      Emit("\b");
      column_ = column;
      return;
    }
  }
  Emit("\x1b[");
  EmitNumber(row);
  Emit(";");
  EmitNumber(column);
  Emit("H");
  row_ = row;
  column_ = column;
  known_ = true;
  pending_wrap_ = false;
}

void Ecma48Writer::EmitNumber(int value) {
  char digits[10];
  EmitBytes(reinterpret_cast<const uint8_t*>(digits), PutDecimal(static_cast<unsigned>(value), digits));
}

void Ecma48Writer::Emit(const char* text) {
  EmitBytes(reinterpret_cast<const uint8_t*>(text), static_cast<int>(std::strlen(text)));
}

void Ecma48Writer::EmitBytes(const uint8_t* bytes, int count) {
  assert(count >= 0 && count <= kOutputSize);
  if (output_length_ + count > kOutputSize) {
    sink_.Write(output_, output_length_);
    output_length_ = 0;
  }
  std::memcpy(output_ + output_length_, bytes, static_cast<size_t>(count));
  output_length_ += count;
}

}  // namespace b3d::host
