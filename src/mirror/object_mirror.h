#pragma once

#include <cstdint>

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
  /// The object's next line goes by unchanged, too long to be looked at.
  void PassLine() { first_line_ = false; }
  /// Whether a mesh builder, vertex or face line has come in the format
  /// chosen: without one, the source is no object at all.
  bool FoundObject() const { return found_object_; }
  Format ChosenFormat() const { return format_; }

 private:
  Format format_ = Format::kUndecided;
  bool first_line_ = true;
  bool found_object_ = false;
  uint8_t scratch_[LineBuffer::kCapacity + LineBuffer::kGrowth];  // for a face's index list
};

}  // namespace b3d
