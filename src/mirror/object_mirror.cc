/*
 * Carries the mirroring of one object from line to line. Mirror settles the format on the first
 * line that tells it, then hands that line and the later ones to the animated rules or to the b3d
 * and CSV rules. The latter share turns_, which keeps track of the corners made so far, so after
 * Begin the lines must come in the object's order. What a line brings besides its image collects
 * in news_, which the next call to Mirror empties.
 */
#include "mirror/object_mirror.h"

#include <cassert>

#include "mirror/mirror_line.h"
#include "text/byte_words.h"

namespace b3d {
namespace {

constexpr uint8_t kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

// `Coordinates` in b3d, `SetTextureCoordinates` in CSV, in any case.
bool NamesTextureCoordinates(const uint8_t* word, int length) {
  // `name` is given in lower case, so only the word's letters are folded. The test for the name's
  // end stops a longer word from reading past it, and the last test rejects a word that is merely
  // its beginning: `Coord` matches five letters, but name[5] is `i`.
  auto is = [&](const char* name) {
    int i = 0;
    for (; i < length; ++i) {
      uint8_t c = word[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c + ('a' - 'A'));
      if (name[i] == '\0' || c != static_cast<uint8_t>(name[i])) return false;
    }
    return name[i] == '\0';
  };
  return is("coordinates") || is("settexturecoordinates");
}

// The length is tested first, since the bytes past the end of a short line can be left from an
// earlier one.
bool BeginsWithByteOrderMark(const LineBuffer& line) {
  return line.Length() >= 3 && line.Bytes()[0] == kByteOrderMark[0] &&
         line.Bytes()[1] == kByteOrderMark[1] && line.Bytes()[2] == kByteOrderMark[2];
}

}  // namespace

void ObjectMirror::Mirror(LineBuffer& line) {
  if (has_news_) TakeNews();
  int from = 0;
  if (first_line_) {
    first_line_ = false;
    if (BeginsWithByteOrderMark(line)) from = sizeof kByteOrderMark;
  }
  if (format_ == Format::kUndecided) {
    LineVerdict verdict = JudgeLine(line, from);
    if (verdict.format == Format::kUndecided) {
      // A line can yield a command without settling the format, so what it shows of an object is
      // noted before leaving. in_place_ is still false here, which brings the next line to this
      // method too.
      found_object_ = found_object_ || ShowsAnObject(verdict.command);
      return;
    }
    format_ = verdict.format;
  }
  if (format_ == Format::kAnimated) {
    MirrorAnimated(line, from);
  } else {
    MirrorObjectLine(line, from);
  }
  // Worked out once the line has been followed, because MirrorTo reads it to choose the way of the
  // next line.
  in_place_ = format_ != Format::kAnimated && turns_.Settled();
}

void ObjectMirror::MirrorAnimated(LineBuffer& line, int from) {
  AnimatedLine mirrored = animated_.Mirror(line, from, scratch_);
  found_object_ = found_object_ || mirrored.object_section;
  if (mirrored.added_before != 0) {
    news_.added_before = mirrored.added_before;
    has_news_ = true;
  }
  if (mirrored.names_from >= 0) {
    news_.names_from = mirrored.names_from;
    news_.names_to = mirrored.names_to;
    has_news_ = true;
  }
  if (mirrored.not_mirrored) {
    news_.key = mirrored.key;
    news_.key_length = mirrored.key_length;
    Warn(LineNews::Warning::kNotMirrored);
  }
}

// A line that names a corner of the mesh builder's turned cylinder stays as
// it is: the turn put the corners elsewhere than a mirror would have.
void ObjectMirror::MirrorObjectLine(LineBuffer& line, int from) {
  // Asked before MirrorLine rewrites anything, so that the line can stay byte for byte as it came.
  if (turns_.TurnedCorners() > 0 && NamesTurnedCorners(line, from)) {
    Warn(LineNews::Warning::kNamesTurnedCorners);
    return;
  }
  Command command = MirrorLine(line, from, format_, scratch_);
  found_object_ = found_object_ || ShowsAnObject(command);
  if (turns_.SwappedCorners() > 0) MirrorCorners(line, from, command);
  if (command == Command::kCylinder) {
    TurnCylinder(line, from);
  } else {
    turns_.Follow(command);
  }
}

// A face, or texture coordinates, that names corners of the mesh builder's
// cube or even cylinder names their mirror images. A line that would grow
// past what a mirrored line may stays as the line rules left it.
void ObjectMirror::MirrorCorners(LineBuffer& line, int from, Command command) {
  const FormatRules& rules = RulesOf(format_);
  LineParts parts = PartsOf(line, from, rules);
  if (parts.arguments < 0) return;
  bool face = command == Command::kFace;
  if (!face && !NamesTextureCoordinates(line.Bytes() + parts.word, parts.word_length)) return;
  const uint8_t* bytes = line.Bytes();
  int rest = line.Length() - parts.end;
  // This comes to the old list's length plus kGrowth. With a line of 20 bytes, arguments at 5 and
  // end at 18, rest is 2 and most is 20 + 2 - 2 - 5 = 15, for a list of 13.
  int most = line.Length() + LineBuffer::kGrowth - rest - parts.arguments;
  static_assert(sizeof scratch_ >= LineBuffer::kCapacity + LineBuffer::kGrowth + 12);
  uint8_t* out = scratch_;
  CopyBytes(out, bytes, parts.arguments);
  out += parts.arguments;
  int list = PutMirrorCorners(bytes, parts.arguments, parts.end, !face, turns_, most, out);
  // The new line is built in scratch_ and the old one is still whole here, so giving up needs no
  // undoing.
  if (list < 0) return;
  out += list;
  CopyBytes(out, bytes + parts.end, rest);
  int length = static_cast<int>(out - scratch_) + rest;
  CopyBytes(line.Bytes(), scratch_, length);
  line.SetLength(length);
}

void ObjectMirror::TurnCylinder(const LineBuffer& line, int from) {
  LineParts parts = PartsOf(line, from, RulesOf(format_));
  // A cylinder line without arguments is passed on as one of 0 sides, and turns_ still gives the
  // verdict on it.
  int sides = parts.arguments < 0 ? 0 : CylinderSides(line.Bytes(), parts.arguments, parts.end);
  switch (turns_.Cylinder(sides)) {
    case CylinderTurns::Verdict::kKept:
      break;
    case CylinderTurns::Verdict::kTurned:
      news_.turn_length = PutTurn(sides, format_ == Format::kCsv, news_.turn);
      has_news_ = true;
      break;
    case CylinderTurns::Verdict::kNotExact:
      Warn(LineNews::Warning::kCylinderNotExact);
      break;
  }
}

// A face, or texture coordinates, that names one of the turned corners.
bool ObjectMirror::NamesTurnedCorners(const LineBuffer& line, int from) const {
  const FormatRules& rules = RulesOf(format_);
  LineParts parts = PartsOf(line, from, rules);
  if (parts.arguments < 0) return false;
  const uint8_t* bytes = line.Bytes();
  const uint8_t* word = bytes + parts.word;
  int corners = turns_.TurnedCorners();
  if (LookUpCommand(*rules.words, word, parts.word_length) == Command::kFace) {
    return NamesVertexBelow(bytes, parts.arguments, parts.end, corners);
  }
  return NamesTextureCoordinates(word, parts.word_length) &&
         FirstNamesVertexBelow(bytes, parts.arguments, parts.end, corners);
}

int ObjectMirror::MirrorInSpare(const uint8_t* text, int length, std::span<uint8_t> out,
                                LineBuffer& spare) {
  assert(length <= LineBuffer::kCapacity);
  spare.Clear();
  spare.AppendBytes(text, length);
  Mirror(spare);
  assert(out.size() >= static_cast<size_t>(spare.Length()));
  CopyBytes(out.data(), spare.Bytes(), spare.Length());
  return spare.Length();
}

}  // namespace b3d
