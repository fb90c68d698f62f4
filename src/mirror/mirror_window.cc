// One line mirrored over its first 64 bytes, where they tell (MirrorLineTo);
// the long way (mirror_line.cc) takes the rest, and in Debug builds every
// line the window mirrors as well, to check that both give the same bytes.
//
// Most lines are short: their first 64 bytes are looked at in one go, as
// masks with bit i for byte i, and the rules are worked out from the masks.
#include "mirror/mirror_line.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "text/byte_words.h"

namespace b3d {
namespace {

constexpr uint8_t kMinusSign = '-';
constexpr uint8_t kPlusSign = '+';

// The line is written to a place of its own as it is mirrored, in a few
// whole copies. Where the window cannot tell (a word, an argument or a
// comment beyond it, a face list laid out unusually), nothing is written
// and the line goes the long way. The format's rules are template
// arguments here, so that its bytes and its commands' rules are constants.
constexpr int kWindow = 64;
constexpr int kCannotTell = -1;
constexpr int kNoToggle = -2;
static_assert(kMirrorOverrun >= kWindow, "the window, from the start of a line of any length");
static_assert(kMirrorOverrun >= kLongestCommandWord, "a command word's bytes, loaded from inside the line");
static_assert(kMirrorOverrun >= 64, "a copy's last step");
static_assert(kMirrorOverrun <= LineBuffer::kSlack, "a line buffer's line is mirrored to scratch");

// The format's classes of the bytes in the window.
struct LineClasses {
  uint64_t blanks = 0;
  uint64_t separators = 0;
  uint64_t comments = 0;
  uint64_t word_separators = 0;
};

// Made in line, in the window's mirror, so that the four masks stay in
// registers rather than go through memory: a few percent of each line's
// instructions.
template <const FormatRules& kRules>
[[gnu::always_inline]] inline LineClasses ClassifyLine(const uint8_t* line, uint64_t known) {
  constexpr Blanks kBlanks = kRules.blanks;
  constexpr uint8_t kSeparator = kRules.separator, kComment = kRules.comment;
  constexpr uint8_t kWordSeparator = kRules.word_separator;
  return {BytesAmong(line, kBlanks.a, kBlanks.b, kBlanks.b) & known,
          BytesAmong(line, kSeparator, kSeparator, kSeparator) & known,
          BytesAmong(line, kComment, kComment, kComment) & known,
          BytesAmong(line, kWordSeparator, kWordSeparator, kWordSeparator) & known};
}

struct Window {
  const uint8_t* line;
  int length;
  LineClasses bytes;  // of the line's bytes inside the window alone
  // Where the text ends (the comment or the line's end), as far as the
  // window shows it; `end_known` when it does.
  int end = 0;
  bool end_known = false;
};

int CopyWhole(const Window& w, uint8_t* out) {
  CopyInSteps(out, w.line, w.length);
  return w.length;
}

// Where the word that begins at `word` ends, and where its arguments begin
// (-1: it has none), as the format's WordEnd says; false where the window
// does not show it.
template <const FormatRules& kRules>
bool SplitInWindow(const Window& w, int word, int& word_end, int& arguments) {
  bool whole = w.length <= kWindow;
  switch (kRules.word_end) {
    case WordEnd::kBlank: {
      uint64_t ends = (w.bytes.blanks | w.bytes.comments) & From(word);
      if (ends == 0 && !whole) return false;
      word_end = ends != 0 ? Lowest(ends) : w.length;
      arguments = word_end;
      return true;
    }
    case WordEnd::kSeparator: {
      uint64_t stops = (w.bytes.word_separators | w.bytes.comments) & From(word);
      if (stops == 0 && !whole) return false;
      int stop = stops != 0 ? Lowest(stops) : w.length;
      uint64_t letters = ~w.bytes.blanks & From(word) & Below(stop);
      word_end = letters != 0 ? Highest(letters) + 1 : word;
      arguments = stop < w.length && w.line[stop] == kRules.word_separator ? stop + 1 : -1;
      return true;
    }
  }
  return false;
}

// Where argument `k` (1 or more) begins: at `arguments`, or after the
// (k-1)th of `separators`; -1 where there is no such separator.
template <int k>
int ArgumentStart(uint64_t separators, int arguments) {
  if constexpr (k == 1) {
    return arguments;
  } else {
    for (int skipped = 2; skipped < k; ++skipped) separators &= separators - 1;
    return separators != 0 ? Lowest(separators) + 1 : -1;
  }
}

// The first character of argument `k` that is not blank: where its sign is
// toggled; kNoToggle for an argument that is blank or missing.
template <int k>
int ToggledAt(const Window& w, uint64_t separators, int arguments) {
  if constexpr (k == 0) {
    return kNoToggle;
  } else {
    int start = ArgumentStart<k>(separators, arguments);
    uint64_t text = start < 0 ? 0 : ~w.bytes.blanks & From(start) & Below(w.end);
    if (text == 0) return w.end_known ? kNoToggle : kCannotTell;
    int first = Lowest(text);
    return (w.bytes.separators >> first & 1) != 0 ? kNoToggle : first;
  }
}

// The toggles are found first, then made as the line is copied. Each is
// reckoned rather than branched on, since the signs of numbers follow no
// pattern: a minus is written and kept unless the argument had one, and a
// sign read is skipped.
template <CommandRule kRule>
int ToggleInWindow(const Window& w, int arguments, uint8_t* out) {
  uint64_t separators = w.bytes.separators & From(arguments) & Below(w.end);
  int first = ToggledAt<kRule.first>(w, separators, arguments);
  int second = ToggledAt<kRule.second>(w, separators, arguments);
  if (first == kCannotTell || second == kCannotTell) return kCannotTell;
  int written = 0, read = 0;
  auto toggle = [&](int at) {
    CopyInSteps(out + written, w.line + read, at - read);
    written += at - read;
    uint8_t c = w.line[at];
    out[written] = kMinusSign;
    written += c != kMinusSign;
    read = at + (c == kMinusSign || c == kPlusSign);
  };
  if (first >= 0) toggle(first);
  if (second >= 0) toggle(second);
  CopyInSteps(out + written, w.line + read, w.length - read);
  return written + w.length - read;
}

// The index list as ReverseIndexList (mirror_line.cc) has it, for a list whose items
// are each blanks, one value and blanks (every list that exporters write).
// The values are runs of bytes in the masks, and what lies between two of
// them (blanks, a separator, blanks) stays where it is: the line is written
// head first, then the values from the last to the first with what lay
// between them in the list, then its tail; each piece is copied as 16
// bytes at least, the bytes past it overwritten by the next.
int ReverseInWindow(const Window& w, int arguments, uint8_t* out) {
  if (!w.end_known) return kCannotTell;
  uint64_t values = ~(w.bytes.blanks | w.bytes.separators) & From(arguments) & Below(w.end);
  if (values == 0) return CopyWhole(w, out);
  int from = Lowest(values), to = Highest(values) + 1;
  uint64_t list = From(from) & Below(to);
  uint64_t separators = w.bytes.separators & list;
  if (separators == 0) return CopyWhole(w, out);  // one value
  uint64_t blanks = w.bytes.blanks & list;
  uint64_t starts = values & ~(values << 1);
  uint64_t ends = values & ~(values >> 1);  // the last byte of each
  // Past each value, and past each separator, the first byte that is not
  // blank, found as a carry runs through the blanks: a separator after each
  // value but the last, a value after each separator. Any other list goes
  // the long way.
  uint64_t after_values = ((ends << 1) + blanks) & ~blanks & Below(to);
  uint64_t after_separators = ((separators << 1) + blanks) & ~blanks;
  if ((after_values & ~separators) != 0 || (after_separators & separators) != 0) return kCannotTell;

  CopyInSteps(out, w.line, from);
  uint8_t* put_at = out + from;
  auto put = [&](int at, int count) {
    CopyShort(put_at, w.line + at, count);
    put_at += count;
  };
  if (blanks == 0) {
    // Each gap is the one separator (the list of most exporters): it is
    // written as a byte, where a gap would be found and copied.
    const uint8_t separator = w.line[Lowest(separators)];
    for (;;) {
      int value = Highest(starts), value_end = Highest(ends) + 1;
      put(value, value_end - value);
      starts ^= uint64_t{1} << value;
      if (starts == 0) break;
      *put_at++ = separator;
      ends ^= uint64_t{1} << (value_end - 1);
    }
    CopyInSteps(out + to, w.line + to, w.length - to);
    return w.length;
  }
  if (blanks == separators << 1) {
    // Each gap is a separator and one blank (a CSV exporter's ", "): the
    // gaps are copied as two bytes from each separator in turn.
    uint64_t gaps = separators;
    for (;;) {
      int value = Highest(starts), value_end = Highest(ends) + 1;
      put(value, value_end - value);
      starts ^= uint64_t{1} << value;
      if (starts == 0) break;
      std::memcpy(put_at, w.line + Lowest(gaps), 2);
      put_at += 2;
      gaps &= gaps - 1;
      ends ^= uint64_t{1} << (value_end - 1);
    }
    CopyInSteps(out + to, w.line + to, w.length - to);
    return w.length;
  }
  uint64_t between_starts = starts & (starts - 1);  // each gap ends where a value starts
  uint64_t between_ends = ends;                      // and begins past one
  for (;;) {
    int value = Highest(starts), value_end = Highest(ends) + 1;
    put(value, value_end - value);
    if (between_starts == 0) break;
    int gap = Lowest(between_ends) + 1;
    put(gap, Lowest(between_starts) - gap);
    between_starts &= between_starts - 1;
    between_ends &= between_ends - 1;
    starts ^= uint64_t{1} << value;
    ends ^= uint64_t{1} << (value_end - 1);
  }
  CopyInSteps(out + to, w.line + to, w.length - to);
  return w.length;
}

// The line of `command`, by the rule the format has for it. Only a line
// that the rule changes needs to know where its text ends.
template <const FormatRules& kRules, Command command>
int ApplyInWindow(Window& w, int arguments, uint8_t* out) {
  constexpr CommandRule kRule = kRules.rule_of(command);
  if (kRule.change == Change::kNone) return CopyWhole(w, out);
  uint64_t comments = w.bytes.comments & From(arguments);
  w.end = comments != 0 ? Lowest(comments) : std::min(w.length, kWindow);
  w.end_known = comments != 0 || w.length <= kWindow;
  switch (kRule.change) {
    case Change::kNone: return CopyWhole(w, out);
    case Change::kToggleSigns: return ToggleInWindow<kRule>(w, arguments, out);
    case Change::kReverseIndexList: return ReverseInWindow(w, arguments, out);
  }
  return kCannotTell;
}

template <const FormatRules& kRules>
int MirrorInWindow(const uint8_t* line, int length, int from, uint8_t* out, Command& command) {
  uint64_t known = Below(length);
  Window w{line, length, ClassifyLine<kRules>(line, known)};
  uint64_t text = ~w.bytes.blanks & known & From(from);
  command = Command::kNone;
  if (text == 0) return length <= kWindow ? CopyWhole(w, out) : kCannotTell;  // a blank line
  int word = Lowest(text), word_end, arguments;
  if (!SplitInWindow<kRules>(w, word, word_end, arguments)) return kCannotTell;
  command = LookUpCommand(*kRules.words, line + word, word_end - word);
  if (arguments < 0) return CopyWhole(w, out);
  // Vertex and face lines come mixed, so that the branch on a line's
  // command is foretold wrongly half the time; then the time until the
  // processor knows it is lost. The command that the line's first bytes
  // let guess is known long before the lookup's, and is branched on first:
  // where it is the lookup's, that branch alone decides.
  switch (GuessCommand(*kRules.words, line)) {
    case Command::kVertex:
      if (command == Command::kVertex) return ApplyInWindow<kRules, Command::kVertex>(w, arguments, out);
      break;
    case Command::kFace:
      if (command == Command::kFace) return ApplyInWindow<kRules, Command::kFace>(w, arguments, out);
      break;
    default:
      break;
  }
  switch (command) {
    case Command::kNone: return ApplyInWindow<kRules, Command::kNone>(w, arguments, out);
    case Command::kMeshBuilder: return ApplyInWindow<kRules, Command::kMeshBuilder>(w, arguments, out);
    case Command::kVertex: return ApplyInWindow<kRules, Command::kVertex>(w, arguments, out);
    case Command::kTranslate: return ApplyInWindow<kRules, Command::kTranslate>(w, arguments, out);
    case Command::kRotate: return ApplyInWindow<kRules, Command::kRotate>(w, arguments, out);
    case Command::kShear: return ApplyInWindow<kRules, Command::kShear>(w, arguments, out);
    case Command::kFace: return ApplyInWindow<kRules, Command::kFace>(w, arguments, out);
    case Command::kCube: return ApplyInWindow<kRules, Command::kCube>(w, arguments, out);
    case Command::kCylinder: return ApplyInWindow<kRules, Command::kCylinder>(w, arguments, out);
  }
  return CopyWhole(w, out);
}

#ifndef NDEBUG
// Debug builds take every line that the window told the long way too, in
// a line buffer of their own: both ways must give the same bytes and the
// same command.
LineBuffer g_check_line;
uint8_t g_check_scratch[MirrorRoom(LineBuffer::kCapacity)];

void CheckAgainstTheLongWay(const uint8_t* line, int length, int from, Format format,
                            const uint8_t* written, int written_length, Command command) {
  assert(length <= LineBuffer::kCapacity);
  g_check_line.Clear();
  g_check_line.AppendBytes(line, length);
  Command long_way = MirrorLineTheLongWay(g_check_line, from, format, g_check_scratch);
  assert(long_way == command);
  assert(g_check_line.Length() == written_length);
  assert(std::memcmp(g_check_line.Bytes(), written, static_cast<size_t>(written_length)) == 0);
}
#endif

}  // namespace

int MirrorLineTo(const uint8_t* line, int length, int from, Format format, std::span<uint8_t> out,
                 Command& command) {
  assert(length >= 0 && from >= 0 && from <= length);
  assert(out.size() >= static_cast<size_t>(MirrorRoom(length)));
  int written = kCannotTell;
  switch (format) {
    case Format::kUndecided:
      written = MirrorInWindow<kUndecidedRules>(line, length, from, out.data(), command);
      break;
    case Format::kB3d:
      written = MirrorInWindow<kB3dRules>(line, length, from, out.data(), command);
      break;
    case Format::kCsv:
      written = MirrorInWindow<kCsvRules>(line, length, from, out.data(), command);
      break;
    case Format::kAnimated:
      written = MirrorInWindow<kAnimatedRules>(line, length, from, out.data(), command);
      break;
  }
  assert(written == kCannotTell || (written >= 0 && written <= length + LineBuffer::kGrowth));
#ifndef NDEBUG
  if (written != kCannotTell) CheckAgainstTheLongWay(line, length, from, format, out.data(), written, command);
#endif
  return written;
}

}  // namespace b3d
