#pragma once

#include <cstdint>

#include "host/screen_writer.h"
#include "host/win32/console_buffer.h"

namespace b3d::host {

/// The console window as the PC's screen, written with the console's cell
/// calls rather than escape sequences (which Wine, and older consoles, do
/// not keep their cells in step with). The screen is the window as found at
/// the start: its size, and cells counted from its top-left corner in the
/// screen buffer. On Windows the window is a part of a taller buffer;
/// nothing outside it is touched. Every cell written, blanked or scrolled
/// in takes the attribute that was under the cursor at the start, its low
/// 8 bits: bit 7 is the background's intensity there, not blinking, and is
/// kept. Glyphs that follow each other on a row go out in one call.
class ConsoleCells final : public ScreenWriter {
 public:
  explicit ConsoleCells(ConsoleBuffer& buffer) : buffer_(buffer) {}

  /// False when the buffer tells nothing of itself: there is no console.
  bool Start();
  /// Puts the cursor's shape back as found; safe to call twice.
  void Restore();

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

  /// The window's size stays the one found at the start.
  void SetSize(int, int) override {}
  void Clear() override;
  void Cells(int row, int column, const uint32_t* glyphs, int count) override;
  void Row(int row, const uint32_t* glyphs, int count) override;
  void ScrollUp() override;
  void Bell() override;
  /// Nothing to do: bit 7 is no blinking on Windows.
  void NoBlinking() override {}
  void Cursor(int row, int column) override;
  void Flush() override;

 private:
  static constexpr int kRunCapacity = 256;

  void WriteRun();
  void BlankRow(int row);

  ConsoleBuffer& buffer_;
  BufferRect window_;
  int columns_ = 80;
  int rows_ = 25;
  uint16_t attribute_ = 0x07;
  bool cursor_saved_ = false;
  unsigned long cursor_size_ = 25;
  bool cursor_visible_ = true;
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  // Glyphs not yet written: from run_row_, run_column_ on.
  wchar_t run_[kRunCapacity];
  int run_length_ = 0;
  int run_row_ = 1;
  int run_column_ = 1;
};

}  // namespace b3d::host
