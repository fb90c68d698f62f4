#pragma once

#include <cstdint>

#include "console/screen.h"
#include "text/line_text.h"

namespace b3d {

/// The PC's line editor for typed names, fed one key at a time. Each line
/// is built from the start of a 128-character buffer that keeps everything
/// else, so Ctrl-D and Ctrl-F recall what stood there: at the second
/// prompt, the first answer.
class LineEditor {
 public:
  static constexpr int kBufferSize = 128;
  static constexpr int kLineLimit = 126;

  explicit LineEditor(Screen& screen) : screen_(screen) {}

  /// Starts a new line at the cursor.
  void Begin();
  /// Handles one key, echoing on the screen; true once Enter finished the
  /// line, which then ends in CR LF in the buffer.
  bool Key(int key);
  /// The characters of the line (without its CR LF).
  LineText Line() const { return LineText::FromBytes(buffer_, length_); }
  int RecallEnd() const { return recall_end_; }

 private:
  void Append(uint8_t code);
  void RemoveLast();
  bool Recall();
  void Echo(uint8_t code) { screen_.Put(code); }

  Screen& screen_;
  uint8_t buffer_[kBufferSize] = {};
  int length_ = 0;
  int recall_end_ = 0;
  int delivered_length_ = -1;  // none delivered yet
};

}  // namespace b3d
