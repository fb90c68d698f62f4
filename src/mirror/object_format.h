#pragma once

#include <cstdint>

#include "mirror/command_word.h"
#include "mirror/format_rules.h"
#include "text/line_buffer.h"

namespace b3d {

/// b3d, CSV or animated for a name ending in ".b3d", ".csv" or
/// ".animated", in any letter case; undecided for every other name.
Format FormatOfName(const uint8_t* name, int length);

/// The source's name decides; where it does not (standard input, a device,
/// a pipe, any other ending), the target's name does.
Format ChooseFormat(const uint8_t* source, int source_length, const uint8_t* target,
                    int target_length);

/// A b3d or CSV line's word, where its arguments begin (-1: it has none)
/// and where its text ends (the comment, or the line's end), as the
/// format's rules split it.
struct LineParts {
  int word = 0;
  int word_length = 0;
  int arguments = -1;
  int end = 0;
};
LineParts PartsOf(const LineBuffer& line, int from, const FormatRules& rules);

/// What a line says of its object's format while the names left it open:
/// the first format, CSV before b3d, in whose rules the line's word is one
/// that they change and has the arguments that the format's word end
/// wants: CSV when a comma follows the word (blanks before it allowed), b3d
/// for any other changed word; a cylinder of an odd number of sides counts
/// as changed, as the rules add a line after it. A line that begins an [Object] or [Include]
/// section is an animated object's. Undecided for a line that no format
/// changes.
struct LineVerdict {
  Format format;
  Command command;  // the word's command in the formats' rules
};
/// The line's text begins at `from` (past a byte-order mark).
LineVerdict JudgeLine(const LineBuffer& line, int from);

}  // namespace b3d
