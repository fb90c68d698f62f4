#pragma once

#include <cstdint>
#include <span>

#include "mirror/animated_object.h"
#include "mirror/cylinder_turn.h"
#include "mirror/mirror_line.h"
#include "mirror/object_format.h"
#include "text/line_buffer.h"

namespace b3d {

/// What a line brings beside its own mirror image: lines to be written
/// before or after it, a warning, the object files it names.
struct LineNews {
  enum class Warning : uint8_t {
    kNone,
    kNotMirrored,         // a key no rule can mirror, from `key` (LineNews::key_length bytes)
    kNamesTurnedCorners,  // names corners of a turned cylinder, and stays as it is
    kCylinderNotExact,    // an odd cylinder after other vertices: not truly mirrored
  };
  /// The direction lines (AddedDirection bits) that end the section before
  /// the line.
  uint8_t added_before = 0;
  /// The line that turns the cylinder the line made; none when 0 long.
  int turn_length = 0;
  uint8_t turn[kLongestTurn] = {};
  Warning warning = Warning::kNone;
  int key = 0;
  int key_length = 0;
  /// The object files the line names, as ObjectNames lists them: bytes
  /// [names_from, names_to) of the mirrored line; -1 for none.
  int names_from = -1;
  int names_to = -1;
};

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
    in_place_ = false;
    has_news_ = false;
    animated_.Begin();
    turns_.Begin();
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
  ///
  /// A line with news (HasNews) has its mirror image in `spare` as well.
  int MirrorTo(const uint8_t* text, int length, std::span<uint8_t> out, LineBuffer& spare) {
    if (in_place_) {
      Command command;
      int written = MirrorLineTo(text, length, 0, format_, out, command);
      // A cylinder goes the long way, which follows what the builder has
      // made: the lines in place need not. A mesh builder sends the lines
      // after it the long way, until its first vertices.
      if (written >= 0 && command < Command::kCylinder) {
        found_object_ = found_object_ || ShowsAnObject(command);
        if (command == Command::kMeshBuilder) BeginMeshBuilder();
        return written;
      }
    }
    return MirrorInSpare(text, length, out, spare);
  }
  /// Whether the line mirrored last brings news; then News() tells them,
  /// until TakeNews().
  bool HasNews() const { return has_news_; }
  const LineNews& News() const { return news_; }
  void TakeNews() {
    news_ = LineNews{};
    has_news_ = false;
  }
  /// The direction lines (AddedDirection bits) that end the object's last
  /// section, after its last line.
  uint8_t Finish() { return format_ == Format::kAnimated ? animated_.Finish() : 0; }
  /// The object's next line goes by unchanged, too long to be looked at.
  void PassLine() { first_line_ = false; }
  /// Whether a mesh builder, vertex or face line has come in the format
  /// chosen, or an [Object] or [Include] section in an animated object:
  /// without one, the source is no object at all.
  bool FoundObject() const { return found_object_; }
  Format ChosenFormat() const { return format_; }

 private:
  static bool ShowsAnObject(Command command) {
    return command == Command::kMeshBuilder || command == Command::kVertex ||
           command == Command::kFace;
  }
  int MirrorInSpare(const uint8_t* text, int length, std::span<uint8_t> out, LineBuffer& spare);
  void MirrorAnimated(LineBuffer& line, int from);
  void MirrorObjectLine(LineBuffer& line, int from);
  void TurnCylinder(const LineBuffer& line, int from);
  bool NamesTurnedCorners(const LineBuffer& line, int from) const;
  void BeginMeshBuilder() {
    turns_.NewMeshBuilder();
    in_place_ = false;
  }
  void MirrorCorners(LineBuffer& line, int from, Command command);
  void Warn(LineNews::Warning warning) {
    news_.warning = warning;
    has_news_ = true;
  }

  Format format_ = Format::kUndecided;
  bool first_line_ = true;
  bool found_object_ = false;
  // The next line may be mirrored where it lies: a b3d or CSV object past
  // its first line, in a mesh builder that has made vertices (whether a
  // cylinder is its first geometry is known) and has no turned cylinder.
  bool in_place_ = false;
  bool has_news_ = false;
  LineNews news_;
  AnimatedObject animated_;
  CylinderTurns turns_;
  // A line's mirror image on its way back to the line, or a face's index
  // list; only bytes written to it are read, so it is not zeroed, which
  // would touch all of it at the start.
  uint8_t scratch_[MirrorRoom(LineBuffer::kCapacity)];
};

}  // namespace b3d
