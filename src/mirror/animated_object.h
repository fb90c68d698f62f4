#pragma once

#include <cstdint>

#include "text/line_buffer.h"

namespace b3d {

/// The direction lines that a mirrored animated object may need beside the
/// ones it has: a TranslateX function moves along (1, 0, 0) by default, a
/// RotateY and a RotateZ function turn about (0, 1, 0) and (0, 0, 1), and
/// mirrored these are (-1, 0, 0), (0, -1, 0) and (0, 0, -1). Bits of a mask,
/// in the order the lines are added.
enum AddedDirection : uint8_t {
  kAddTranslateX = 1,
  kAddRotateY = 2,
  kAddRotateZ = 4,
};
/// The line added for one of them, without a line end.
const char* AddedDirectionLine(AddedDirection which);

/// What one line of an animated file did beside its own change.
struct AnimatedLine {
  /// The direction lines that end the section before this line, which
  /// begins the next one: they go right before it.
  uint8_t added_before = 0;
  /// A key whose line no text rule can mirror (a script, a formula with
  /// billboardX or billboardY), seen for the first time in the file: its
  /// `key_length` bytes from `key`.
  bool not_mirrored = false;
  int key = 0;
  int key_length = 0;
  /// The object files the line names, as ObjectNames lists them: bytes
  /// [names_from, names_to) of the line; names_from is -1 where it names none.
  int names_from = -1;
  int names_to = -1;
  /// The line begins an [Object] or [Include] section.
  bool object_section = false;
};

/// The mirror rules of an animated object (`.animated`), line after line: a
/// text of sections, [Object], [Include], [Sound] and [StateChangeSound],
/// each followed by `Key = Value` lines; keys and section names in any
/// case, a comment from the first ';'. In every section a Position gets its
/// X negated. In [Object], a translate direction gets its X negated, a
/// rotate axis its Y and Z (a mirrored turn goes the other way about the
/// mirrored axis); where a TranslateX, RotateY or RotateZ function has no
/// direction line in its section, its mirrored default is added at the
/// section's end. In every formula (a key ending in Function or
/// FunctionRPN), the left and right door variables trade places. Every other
/// byte stays as it is.
class AnimatedObject {
 public:
  void Begin();
  /// Rewrites the next line in place; its text begins at `from` (past a
  /// byte-order mark). `scratch` has room for a line.
  AnimatedLine Mirror(LineBuffer& line, int from, uint8_t* scratch);
  /// The direction lines that end the last section, at the end of the file.
  uint8_t Finish();

 private:
  enum class Section : uint8_t { kNone, kOther, kInclude, kObject, kSound, kStateChangeSound };
  uint8_t EndSection();
  bool FirstTimeNotMirrored(const uint8_t* key, int length);
  void MirrorKey(LineBuffer& line, int key, int key_length, int value, int end, uint8_t* scratch,
                 AnimatedLine& result);

  Section section_ = Section::kNone;
  // In the [Object] section so far: which functions and directions came.
  bool translate_x_function_ = false, translate_x_direction_ = false;
  bool rotate_y_function_ = false, rotate_y_direction_ = false;
  bool rotate_z_function_ = false, rotate_z_direction_ = false;
  // The keys warned of, in lower case, so that each is named once.
  static constexpr int kWarnedKeys = 16;
  static constexpr int kLongestWarnedKey = 40;
  uint8_t warned_[kWarnedKeys][kLongestWarnedKey] = {};
  uint8_t warned_length_[kWarnedKeys] = {};
  int warned_count_ = 0;
};

/// The object file names in bytes [from, to) of a line, as AnimatedLine
/// gives them: comma-separated, each without the blanks around it; an empty
/// one is skipped. Nothing is copied.
class ObjectNames {
 public:
  ObjectNames(const uint8_t* line, int from, int to) : line_(line), at_(from), to_(to) {}
  /// The next name's offset and length in the line; false when none is left.
  bool Next(int& offset, int& length);

 private:
  const uint8_t* line_;
  int at_;
  int to_;
};

/// Whether the line, its text from `from` on, begins an [Object] or an
/// [Include] section: the sign of an animated file.
bool BeginsObjectSection(const uint8_t* line, int length, int from);

}  // namespace b3d
