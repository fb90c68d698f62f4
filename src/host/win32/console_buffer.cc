/*
 * Draws in buffer cells through the Win32 console calls, all on the one handle that Attach stored.
 * Describe alone tests that handle for null, so it is the call to make first. It and CursorShape
 * report failure; the drawing calls ignore their results.
 */
#include "host/win32/console_buffer.h"

#include <windows.h>

namespace b3d::host {
namespace {

COORD At(int x, int y) { return COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)}; }

// Both kinds of rectangle include their right and bottom edges, so nothing is added: 80 columns
// from left 0 end at right 79.
SMALL_RECT Small(const BufferRect& r) {
  return SMALL_RECT{static_cast<SHORT>(r.left), static_cast<SHORT>(r.top),
                    static_cast<SHORT>(r.right), static_cast<SHORT>(r.bottom)};
}

}  // namespace

bool Win32ConsoleBuffer::Describe(BufferState& state) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (output_ == nullptr || !GetConsoleScreenBufferInfo(output_, &info)) return false;
  state.window = {info.srWindow.Left, info.srWindow.Top, info.srWindow.Right, info.srWindow.Bottom};
  state.cursor_x = info.dwCursorPosition.X;
  state.cursor_y = info.dwCursorPosition.Y;
  WORD attribute = 0;
  DWORD read = 0;
  // The cell's own attribute is wanted; wAttributes is what the console gives to later text and
  // may differ, so it serves only when the cell cannot be read.
  bool under_cursor =
      ReadConsoleOutputAttribute(output_, &attribute, 1, info.dwCursorPosition, &read) && read == 1;
  state.cursor_attribute = under_cursor ? attribute : info.wAttributes;
  return true;
}

void Win32ConsoleBuffer::Blank(int x, int y, int count, uint16_t attribute) {
  DWORD done = 0;
  // Characters and attributes are filled separately, and both run on into the next row when count
  // passes the row's end.
  FillConsoleOutputCharacterW(output_, L' ', static_cast<DWORD>(count), At(x, y), &done);
  FillConsoleOutputAttribute(output_, attribute, static_cast<DWORD>(count), At(x, y), &done);
}

void Win32ConsoleBuffer::Write(int x, int y, const wchar_t* text, int count, uint16_t attribute) {
  DWORD done = 0;
  WriteConsoleOutputCharacterW(output_, text, static_cast<DWORD>(count), At(x, y), &done);
  FillConsoleOutputAttribute(output_, attribute, static_cast<DWORD>(count), At(x, y), &done);
}

void Win32ConsoleBuffer::Scroll(const BufferRect& source, const BufferRect& clip, int x, int y,
                                uint16_t attribute) {
  SMALL_RECT from = Small(source);
  SMALL_RECT within = Small(clip);
  CHAR_INFO blank;
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = attribute;
  ScrollConsoleScreenBufferW(output_, &from, &within, At(x, y), &blank);
}

void Win32ConsoleBuffer::SetCursor(int x, int y) { SetConsoleCursorPosition(output_, At(x, y)); }

bool Win32ConsoleBuffer::CursorShape(unsigned long& size, bool& visible) {
  CONSOLE_CURSOR_INFO cursor;
  if (!GetConsoleCursorInfo(output_, &cursor)) return false;
  size = cursor.dwSize;
  visible = cursor.bVisible != FALSE;
  return true;
}

void Win32ConsoleBuffer::SetCursorShape(unsigned long size, bool visible) {
  // The call sets both values at once, so changing one means passing the other too.
  CONSOLE_CURSOR_INFO cursor{size, visible ? TRUE : FALSE};
  SetConsoleCursorInfo(output_, &cursor);
}

// With processed output, as the console starts, BEL sounds and moves
// nothing.
void Win32ConsoleBuffer::Bell() {
  DWORD done = 0;
  WriteConsoleW(output_, L"\a", 1, &done, nullptr);
}

}  // namespace b3d::host
