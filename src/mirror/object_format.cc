#include "mirror/object_format.h"

#include "mirror/animated_object.h"
#include "mirror/cylinder_turn.h"
#include "mirror/mirror_line.h"

namespace b3d {
namespace {

// `ending` in any letter case, as the last bytes of the name.
bool EndsWith(const uint8_t* name, int length, const char* ending) {
  int count = 0;
  while (ending[count] != '\0') ++count;
  if (length < count) return false;
  const uint8_t* end = name + length - count;
  for (int i = 0; i < count; ++i) {
    uint8_t c = end[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + ('a' - 'A'));
    if (c != static_cast<uint8_t>(ending[i])) return false;
  }
  return true;
}

}  // namespace

LineParts PartsOf(const LineBuffer& line, int from, const FormatRules& rules) {
  const uint8_t* bytes = line.Bytes();
  LineParts parts;
  parts.end = from;
  while (parts.end < line.Length() && bytes[parts.end] != rules.comment) ++parts.end;
  int at = from;
  while (at < parts.end && rules.blanks.Holds(bytes[at])) ++at;
  parts.word = at;
  switch (rules.word_end) {
    case WordEnd::kBlank:
      while (at < parts.end && !rules.blanks.Holds(bytes[at])) ++at;
      parts.word_length = at - parts.word;
      parts.arguments = at;
      break;
    case WordEnd::kSeparator: {
      while (at < parts.end && bytes[at] != rules.word_separator) ++at;
      int after = at;
      while (after > parts.word && rules.blanks.Holds(bytes[after - 1])) --after;
      parts.word_length = after - parts.word;
      if (at < parts.end) parts.arguments = at + 1;
      break;
    }
  }
  return parts;
}

Format FormatOfName(const uint8_t* name, int length) {
  for (Format format : kDecidedFormats) {
    if (EndsWith(name, length, RulesOf(format).name_ending)) return format;
  }
  return Format::kUndecided;
}

Format ChooseFormat(const uint8_t* source, int source_length, const uint8_t* target,
                    int target_length) {
  Format format = FormatOfName(source, source_length);
  return format != Format::kUndecided ? format : FormatOfName(target, target_length);
}

// An odd cylinder gets a line after it: it decides as a changed line does.
bool IsOddCylinder(const LineBuffer& line, int from, Format format) {
  LineParts parts = PartsOf(line, from, RulesOf(format));
  if (parts.arguments < 0) return false;
  return CylinderSides(line.Bytes(), parts.arguments, parts.end) % 2 == 1;
}

// The formats whose word ends at a separator are asked first: a b3d word
// ends at a blank, and a blank may stand before a CSV line's comma too. Only
// lines before the format is known come here.
constexpr Format kJudgedInTurn[] = {Format::kCsv, Format::kB3d};

LineVerdict JudgeLine(const LineBuffer& line, int from) {
  LineVerdict verdict{Format::kUndecided, Command::kNone};
  if (BeginsObjectSection(line.Bytes(), line.Length(), from)) return {Format::kAnimated, Command::kNone};
  for (Format format : kJudgedInTurn) {
    LineCommand found = CommandOfLine(line, from, format);
    bool changed = RulesOf(format).rule_of(found.command).change != Change::kNone ||
                   (found.command == Command::kCylinder && IsOddCylinder(line, from, format));
    if (changed && found.has_arguments) return {format, found.command};
    if (verdict.command == Command::kNone) verdict.command = found.command;
  }
  return verdict;
}

}  // namespace b3d
