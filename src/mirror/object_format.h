#pragma once

#include <cstdint>

#include "mirror/command_word.h"
#include "text/line_buffer.h"

namespace b3d {

/// The two spellings of an object: b3d (`Vertex 1,2,3`) and CSV
/// (`AddVertex, 1, 2, 3`).
enum class Format : uint8_t { kUndecided, kB3d, kCsv };

/// b3d or CSV for a name ending in ".b3d" or ".csv", in any letter case;
/// undecided for every other name.
Format FormatOfName(const uint8_t* name, int length);

/// The source's name decides; where it does not (standard input, a device,
/// a pipe, any other ending), the target's name does.
Format ChooseFormat(const uint8_t* source, int source_length, const uint8_t* target,
                    int target_length);

/// What a line says of its object's format while the names left it open:
/// undecided, unless its word is one that the rules change; then CSV when a
/// comma follows the word (blanks before it allowed), b3d otherwise.
struct LineVerdict {
  Format format;
  Command command;  // the word's command in the spelling of both formats
};
/// The line's text begins at `from` (past a byte-order mark).
LineVerdict JudgeLine(const LineBuffer& line, int from);

}  // namespace b3d
