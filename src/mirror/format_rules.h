#pragma once

#include <cstdint>

#include "mirror/command_word.h"

namespace b3d {

/// The spellings of an object: b3d (`Vertex 1,2,3`) and CSV
/// (`AddVertex, 1, 2, 3`), and the animated objects that move them
/// (`Position = 1, 2, 3`); undecided while neither the names nor a line
/// has told which.
enum class Format : uint8_t { kUndecided, kB3d, kCsv, kAnimated };

/// Where a line's command word ends, and where its arguments begin.
enum class WordEnd : uint8_t {
  /// At the first blank or comment sign; the arguments begin right after
  /// the word, the blanks before the first one included (`Vertex 1,2,3`).
  kBlank,
  /// At the first word separator or comment sign, the blanks before it not
  /// counted; the arguments begin after the separator, and a line without
  /// one has none (`AddVertex, 1, 2, 3`).
  kSeparator,
};

/// What the mirror does to the line of a command.
enum class Change : uint8_t {
  /// Nothing: the line stays, byte for byte.
  kNone,
  /// The signs of one or two arguments are toggled: at the argument's first
  /// byte that is not blank a minus goes, a plus becomes a minus, anything
  /// else gets a minus in front. A blank or missing argument stays. The
  /// toggles go left to right, each on the line as the one before left it.
  kToggleSigns,
  /// The values of the index list, up to the comment, come in reverse
  /// order: each item keeps its separators and blanks and takes the value
  /// of the item as far from the other end. Blank items at the list's start
  /// and end stay where they are: the reader takes a blank first index as
  /// vertex 0 and drops blank ones at the end, so the cycle is reversed with
  /// them kept there. The line keeps its length.
  kReverseIndexList,
};

/// The rule for the lines of one command.
struct CommandRule {
  Change change = Change::kNone;
  /// For kToggleSigns, the toggled arguments, counted from 1, ascending;
  /// 0 for none.
  uint8_t first = 0;
  uint8_t second = 0;
};

constexpr CommandRule kStays{};
constexpr CommandRule kReversesIndexList{Change::kReverseIndexList, 0, 0};
constexpr CommandRule Toggles(uint8_t first, uint8_t second = 0) {
  return {Change::kToggleSigns, first, second};
}

/// Two bytes that count as blank around words and arguments.
struct Blanks {
  uint8_t a;
  uint8_t b;
  constexpr bool Holds(uint8_t c) const { return c == a || c == b; }
};

/// Everything the mirror of a line knows of a format, read by both of its
/// ways: over a line's first 64 bytes, and the long way over a line buffer.
/// A format is added as a table of these, with the cases that name it.
struct FormatRules {
  const char* name_ending;               // in lower case: a name with it is of this format
  const CommandWords* words;             // the command words it knows
  CommandRule (*rule_of)(Command);       // what the mirror does to each command's line
  WordEnd word_end;
  uint8_t word_separator;                // WordEnd::kSeparator: what ends the word
  uint8_t separator;                     // between two arguments, or two items of a list
  uint8_t comment;                       // begins a comment, which runs to the line's end
  Blanks blanks;
};

// b3d and CSV objects know the same commands, in either spelling, as the
// simulator reads them.
inline constexpr CommandWord kObjectWordList[] = {
    {"[meshbuilder]", Command::kMeshBuilder},
    {"createmeshbuilder", Command::kMeshBuilder},
    {"vertex", Command::kVertex},
    {"addvertex", Command::kVertex},
    {"translate", Command::kTranslate},
    {"translateall", Command::kTranslate},
    {"rotate", Command::kRotate},
    {"rotateall", Command::kRotate},
    {"shear", Command::kShear},
    {"shearall", Command::kShear},
    {"face", Command::kFace},
    {"face2", Command::kFace},
    {"addface", Command::kFace},
    {"addface2", Command::kFace},
    {"cube", Command::kCube},
    {"cylinder", Command::kCylinder},
};
inline constexpr CommandWords kObjectWords = MakeCommandWords(kObjectWordList);

/// What a mirror in x does to the commands of a b3d or CSV object.
constexpr CommandRule ObjectRule(Command command) {
  switch (command) {
    case Command::kNone: return kStays;
    case Command::kMeshBuilder: return kStays;
    case Command::kVertex: return Toggles(1, 4);     // x, and the normal's x
    case Command::kTranslate: return Toggles(1);     // the shift along x
    case Command::kRotate: return Toggles(2, 3);     // the axis' y and z: the turn goes the other way
    case Command::kShear: return Toggles(1, 4);      // the direction's x and the shear vector's x
    case Command::kFace: return kReversesIndexList;  // the face then looks the other way
    case Command::kCube: return kStays;              // symmetric in x
    case Command::kCylinder: return kStays;          // so is an even one (cylinder_turn.h)
  }
  return kStays;
}

/// `Vertex 1,2,3 ; a comment`
inline constexpr FormatRules kB3dRules{
    ".b3d", &kObjectWords, ObjectRule, WordEnd::kBlank, ',', ',', ';', {' ', '\t'}};
/// `AddVertex, 1, 2, 3 ; a comment`
inline constexpr FormatRules kCsvRules{
    ".csv", &kObjectWords, ObjectRule, WordEnd::kSeparator, ',', ',', ';', {' ', '\t'}};

/// An object whose format is still open knows no word, and each of its
/// lines stays as it is.
constexpr CommandRule NoRule(Command) { return kStays; }
inline constexpr CommandWords kNoWords{};
inline constexpr FormatRules kUndecidedRules{
    "", &kNoWords, NoRule, WordEnd::kBlank, ',', ',', ';', {' ', '\t'}};

/// `Position = 1, 2, 3 ; a comment`, in sections: its keys count only in
/// the sections that have them, and some rules need the lines before, so
/// its rules are AnimatedObject's (animated_object.h), line after line; the
/// line mirror knows no word of it.
inline constexpr FormatRules kAnimatedRules{
    ".animated", &kNoWords, NoRule, WordEnd::kSeparator, '=', ',', ';', {' ', '\t'}};

/// Every format but kUndecided.
inline constexpr Format kDecidedFormats[] = {Format::kB3d, Format::kCsv, Format::kAnimated};

constexpr const FormatRules& RulesOf(Format format) {
  switch (format) {
    case Format::kUndecided: return kUndecidedRules;
    case Format::kB3d: return kB3dRules;
    case Format::kCsv: return kCsvRules;
    case Format::kAnimated: return kAnimatedRules;
  }
  return kUndecidedRules;
}

}  // namespace b3d
