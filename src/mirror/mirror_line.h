#pragma once

#include <cstdint>

#include "mirror/command_word.h"
#include "mirror/object_format.h"
#include "text/byte_words.h"
#include "text/line_buffer.h"

namespace b3d {

/// Rewrites one line of an object in `format` (b3d or CSV) in place, as a
/// mirror in x changes it. The line's text begins at `from` (past a
/// byte-order mark): blanks, a command word, what follows it and a comment
/// from the first ';'. A vertex line gets its x and its normal's x toggled,
/// Translate its x, Rotate its axis' y and z, Shear its x of direction and
/// of shear vector; a face line gets the values of its index list in
/// reverse order, every comma and blank where it was. The word is kept as
/// written, the comment and every other line too, byte for byte. `scratch`
/// has room for a line. Returns the command the word names; does no input or
/// output and cannot fail.
Command MirrorLine(LineBuffer& line, int from, Format format, uint8_t* scratch);

/// The same for a line as it stands in memory: the `length` bytes at
/// `line`, with the classes of their first 64 bytes, are mirrored to `out`,
/// which has room for the line, LineBuffer::kGrowth bytes more and
/// kMirrorOverrun past them; the kMirrorOverrun bytes past the line may be
/// read. Looks at the line's first 64 bytes alone, as most lines fit in
/// them: returns the length written, or -1, with nothing written, where
/// they do not tell (`MirrorLine` then takes the line the long way).
int MirrorLineTo(const uint8_t* line, int length, const ByteClasses& bytes, int from,
                 Format format, uint8_t* out, Command& command);
/// How far past a line MirrorLineTo may read, and past its result write,
/// bytes that mean nothing.
constexpr int kMirrorOverrun = 96;

}  // namespace b3d
