#include "mirror/object_format.h"

namespace b3d {
namespace {

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }

bool EndsWith(const uint8_t* name, int length, const char* extension) {
  if (length < 4) return false;
  const uint8_t* end = name + length - 4;
  for (int i = 0; i < 4; ++i) {
    uint8_t c = end[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + ('a' - 'A'));
    if (c != static_cast<uint8_t>(extension[i])) return false;
  }
  return true;
}

}  // namespace

Format FormatOfName(const uint8_t* name, int length) {
  if (EndsWith(name, length, ".b3d")) return Format::kB3d;
  if (EndsWith(name, length, ".csv")) return Format::kCsv;
  return Format::kUndecided;
}

Format ChooseFormat(const uint8_t* source, int source_length, const uint8_t* target,
                    int target_length) {
  Format format = FormatOfName(source, source_length);
  return format != Format::kUndecided ? format : FormatOfName(target, target_length);
}

// The word ends where it ends in either format: at a blank, a comma, a ';'
// or the line's end. Only lines before the format is known come here.
LineVerdict JudgeLine(const LineBuffer& line, int from) {
  const uint8_t* at = line.Bytes() + from;
  const uint8_t* end = line.Bytes() + line.Length();
  while (at < end && IsBlank(*at)) ++at;
  const uint8_t* word = at;
  while (at < end && !IsBlank(*at) && *at != ',' && *at != ';') ++at;
  Command command = LookUpCommand(word, static_cast<int>(at - word));
  if (command == Command::kNone || command == Command::kMeshBuilder) {
    return {Format::kUndecided, command};
  }
  while (at < end && IsBlank(*at)) ++at;
  return {at < end && *at == ',' ? Format::kCsv : Format::kB3d, command};
}

}  // namespace b3d
