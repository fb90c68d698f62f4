#pragma once

#include <cstdint>

namespace b3d::host {

/// A rectangle of a console screen buffer, in its cells counted from 0.
struct BufferRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

/// What the console tells of its screen buffer.
struct BufferState {
  BufferRect window;  // the part that shows
  int cursor_x = 0;
  int cursor_y = 0;
  uint16_t cursor_attribute = 0x07;  // of the cell under the cursor
};

/// The classic calls of a console screen buffer, in buffer cells. Abstract
/// so that a test can stand in a buffer taller than its window, with a
/// colour and a cursor of its own, and a bell that is heard.
class ConsoleBuffer {
 public:
  virtual bool Describe(BufferState& state) = 0;
  /// `count` blanks from (x, y) rightwards, in `attribute`.
  virtual void Blank(int x, int y, int count, uint16_t attribute) = 0;
  virtual void Write(int x, int y, const wchar_t* text, int count, uint16_t attribute) = 0;
  /// Moves the cells of `source` to (x, y), changing nothing outside
  /// `clip`; what `source` leaves behind inside `clip` becomes blank in
  /// `attribute`.
  virtual void Scroll(const BufferRect& source, const BufferRect& clip, int x, int y,
                      uint16_t attribute) = 0;
  virtual void SetCursor(int x, int y) = 0;
  virtual bool CursorShape(unsigned long& size, bool& visible) = 0;
  virtual void SetCursorShape(unsigned long size, bool visible) = 0;
  virtual void Bell() = 0;

 protected:
  ~ConsoleBuffer() = default;
};

/// The console's own screen buffer, once a handle of CONOUT$ is attached.
class Win32ConsoleBuffer final : public ConsoleBuffer {
 public:
  void Attach(void* output) { output_ = output; }

  bool Describe(BufferState& state) override;
  void Blank(int x, int y, int count, uint16_t attribute) override;
  void Write(int x, int y, const wchar_t* text, int count, uint16_t attribute) override;
  void Scroll(const BufferRect& source, const BufferRect& clip, int x, int y,
              uint16_t attribute) override;
  void SetCursor(int x, int y) override;
  bool CursorShape(unsigned long& size, bool& visible) override;
  void SetCursorShape(unsigned long size, bool visible) override;
  void Bell() override;

 private:
  void* output_ = nullptr;
};

}  // namespace b3d::host
