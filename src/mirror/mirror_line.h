#pragma once

#include <cstdint>
#include <span>

#include "mirror/command_word.h"
#include "mirror/format_rules.h"
#include "text/line_buffer.h"

namespace b3d {

/// How far past a line MirrorLineTo may read, and past its result write,
/// bytes that mean nothing.
constexpr int kMirrorOverrun = 96;

/// The room a line of `length` bytes is mirrored into: its bytes, what the
/// rules may add to them and the bytes written past them.
constexpr int MirrorRoom(int length) { return length + LineBuffer::kGrowth + kMirrorOverrun; }

/// Rewrites one line of an object in `format` in place, as a mirror in x
/// changes it, by the format's rules (format_rules.h). The line's text
/// begins at `from` (past a byte-order mark): blanks, a command word, what
/// follows it and a comment. A vertex line gets its x and its normal's x
/// toggled, Translate its x, Rotate its axis' y and z, Shear its x of
/// direction and of shear vector; a face line gets the values of its index
/// list in reverse order, every separator and blank where it was. The word
/// is kept as written, the comment and every other line too, byte for byte.
/// `scratch` holds at least MirrorRoom(line.Length()) bytes. Returns the
/// command the word names; does no input or output and cannot fail.
///
/// The line's first 64 bytes are looked at first, as MirrorLineTo does;
/// only where they do not tell is the line taken the long way.
Command MirrorLine(LineBuffer& line, int from, Format format, std::span<uint8_t> scratch);

/// The same, always the long way: step by step over the line buffer, for
/// a line of any length and layout. What MirrorLine does where the first
/// 64 bytes do not tell; Debug builds check every line that MirrorLineTo
/// mirrors against it.
Command MirrorLineTheLongWay(LineBuffer& line, int from, Format format,
                             std::span<uint8_t> scratch);

/// The same for a line as it stands in memory: the `length` bytes at
/// `line` are mirrored to `out`, which holds at least MirrorRoom(length)
/// bytes; the kMirrorOverrun bytes past the line may be read. Looks at the
/// line's first 64 bytes alone, as most lines fit in them: returns the
/// length written, or -1, with nothing written, where they do not tell
/// (the line then goes the long way).
int MirrorLineTo(const uint8_t* line, int length, int from, Format format, std::span<uint8_t> out,
                 Command& command);

/// The command that the line's word names by the rules of `format`, and
/// whether the line has arguments for it, as the long way finds them.
struct LineCommand {
  Command command;
  bool has_arguments;
};
LineCommand CommandOfLine(const LineBuffer& line, int from, Format format);

}  // namespace b3d
