#pragma once

#include <cstdint>
#include <span>

#include "mirror/mirror_line.h"
#include "mirror/object_format.h"
#include "text/line_buffer.h"

namespace b3d {

/// The line rules over a whole object, line after line: what one line
/// leaves for the next (the format, once a line has decided it; whether the
/// first line is still to come) and what the object has shown of itself.
class ObjectMirror {
 public:
  /// A new object in `format`, as the names decided it; undecided, the
  /// first line whose word the rules change decides, and the lines before
  /// it stay as they are.
  void Begin(Format format) {
    format_ = format;
    first_line_ = true;
    found_object_ = false;
  }
  /// Rewrites the object's next line in place. A UTF-8 byte-order mark at
  /// the start of the first line stays, and the line's text begins after it.
  void Mirror(LineBuffer& line);
  /// The same for the object's next line as it stands in memory, `length`
  /// bytes at `text`: its mirror image goes to `out`, which holds at least
  /// MirrorRoom(length) bytes; the kMirrorOverrun bytes past the line may
  /// be read. Returns its length. A line that the rules must have in a line
  /// buffer (the first line, one before the format is decided, one whose
  /// first 64 bytes do not tell) is copied into `spare` and mirrored there.
  int MirrorTo(const uint8_t* text, int length, std::span<uint8_t> out, LineBuffer& spare) {
    if (!first_line_ && format_ != Format::kUndecided) {
      Command command;
      int written = MirrorLineTo(text, length, 0, format_, out, command);
      if (written >= 0) {
        found_object_ = found_object_ || ShowsAnObject(command);
        return written;
      }
    }
    return MirrorInSpare(text, length, out, spare);
  }
  /// The object's next line goes by unchanged, too long to be looked at.
  void PassLine() { first_line_ = false; }
  /// Whether a mesh builder, vertex or face line has come in the format
  /// chosen: without one, the source is no object at all.
  bool FoundObject() const { return found_object_; }
  Format ChosenFormat() const { return format_; }

 private:
  static bool ShowsAnObject(Command command) {
    return command == Command::kMeshBuilder || command == Command::kVertex ||
           command == Command::kFace;
  }
  int MirrorInSpare(const uint8_t* text, int length, std::span<uint8_t> out, LineBuffer& spare);

  Format format_ = Format::kUndecided;
  bool first_line_ = true;
  bool found_object_ = false;
  // A line's mirror image on its way back to the line, or a face's index
  // list; only bytes written to it are read, so it is not zeroed, which
  // would touch all of it at the start.
  uint8_t scratch_[MirrorRoom(LineBuffer::kCapacity)];
};

}  // namespace b3d
