#pragma once

#include <cstdint>

#include "console/screen.h"
#include "console/typed_characters.h"
#include "text/line_text.h"

namespace b3d {

/// The PC's line editor for typed names, fed one key at a time. Each line
/// is built from the start of a 128-character buffer that keeps everything
/// else, so Ctrl-D and Ctrl-F recall what stood there: at the second
/// prompt, the first answer.
///
/// Where keys may type UTF-8, a valid UTF-8 sequence typed (or recalled) is
/// one character: shown in one cell (as itself where the PC has its glyph,
/// otherwise as `?`), taken back and recalled whole, and taken only when
/// all of its bytes fit. Any other byte of 128-255 is a character of its
/// own, shown as its code page 437 glyph; where every key gives one code
/// page 437 byte, so is each byte. The limit of 126 counts bytes.
class LineEditor {
 public:
  static constexpr int kBufferSize = 128;
  static constexpr int kLineLimit = 126;

  explicit LineEditor(Screen& screen) : screen_(screen) {}

  /// Whether typed bytes may be UTF-8 sequences; true until told.
  void GroupUtf8(bool group) {
    group_utf8_ = group;
    characters_in_hand_.Group(group);
  }
  /// Starts a new line at the cursor.
  void Begin();
  /// Handles one key, echoing on the screen; true once Enter finished the
  /// line, which then ends in CR LF in the buffer.
  bool Key(int key);
  /// The characters of the line (without its CR LF).
  LineText Line() const { return LineText::FromBytes(buffer_, length_); }

 private:
  bool ControlKey(int key);
  void Append(const uint8_t* bytes, int count);
  void RemoveLast();
  bool Recall();

  Screen& screen_;
  uint8_t buffer_[kBufferSize] = {};
  int length_ = 0;  // bytes
  int recall_end_ = 0;
  int delivered_length_ = -1;  // none delivered yet
  uint8_t sizes_[kLineLimit] = {};  // the byte count of each character
  int characters_ = 0;
  TypedCharacters characters_in_hand_;  // a UTF-8 sequence still being typed
  bool group_utf8_ = true;
};

}  // namespace b3d
