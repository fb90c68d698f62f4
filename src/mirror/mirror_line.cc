#include "mirror/mirror_line.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>

#include "text/byte_words.h"

namespace b3d {
namespace {

constexpr uint8_t kComment = ';';
constexpr uint8_t kMinusSign = '-';

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }

// A line split where the rules need it: its command word, and where its
// first argument (or its index list) begins; -1 where a CSV word is not
// followed by the comma that arguments need.
struct Parts {
  int word = 0;
  int word_length = 0;
  int arguments = -1;
};

// In a b3d line the word runs to the first blank, ';' or the end, and the
// arguments begin right after it. In a CSV line it runs to the first comma,
// ';' or the end, without the blanks before that comma, and the arguments
// begin after the comma.
Parts SplitLine(const LineBuffer& line, int from, Format format) {
  const uint8_t* start = line.Bytes();
  const uint8_t* end = start + line.Length();
  const uint8_t* word = start + from;
  while (word < end && IsBlank(*word)) ++word;
  Parts parts;
  parts.word = static_cast<int>(word - start);
  if (format == Format::kB3d) {
    const uint8_t* after = FindAnyOf(word, end, ' ', '\t', kComment, start);
    parts.word_length = static_cast<int>(after - word);
    parts.arguments = static_cast<int>(after - start);
    return parts;
  }
  const uint8_t* stop = FindAnyOf(word, end, ',', kComment, kComment, start);
  const uint8_t* after = stop;
  while (after > word && IsBlank(after[-1])) --after;
  parts.word_length = static_cast<int>(after - word);
  if (stop < end && *stop == ',') parts.arguments = static_cast<int>(stop - start) + 1;
  return parts;
}

// The sign toggle of the argument that begins at `at`: at its first
// character that is not blank, a minus goes, a plus becomes a minus,
// anything else gets a minus in front. An empty or blank argument stays.
// Returns where the argument now goes on.
int ToggleSign(LineBuffer& line, int at) {
  uint8_t* bytes = line.Bytes();
  while (at < line.Length() && IsBlank(bytes[at])) ++at;
  if (at == line.Length()) return at;
  uint8_t c = bytes[at];
  if (c == ',' || c == kComment) return at;
  if (c == '-') {
    line.RemoveAt(at);
  } else if (c == '+') {
    bytes[at] = kMinusSign;
  } else {
    line.InsertAt(at, kMinusSign);
  }
  return at;
}

// The numbers, ascending, of the arguments whose sign a command toggles;
// 0 ends the list.
struct Toggled {
  uint8_t first;
  uint8_t second;
};

// The arguments whose sign the mirror toggles, for each command that has
// them: a vertex's x and its normal's x, a translation's x, the y and z of
// a rotation's axis (so that it turns the other way), a shear's two x.
Toggled MirroredArguments(Command command) {
  switch (command) {
    case Command::kVertex: return {1, 4};
    case Command::kTranslate: return {1, 0};
    case Command::kRotate: return {2, 3};
    case Command::kShear: return {1, 4};
    default: return {0, 0};
  }
}

// Argument 1 begins at `at`, argument k > 1 after the (k-1)th comma that
// follows; a comment ends them all. Toggles go left to right, each on the
// line as the one before left it.
void ToggleArguments(LineBuffer& line, int at, Toggled toggled) {
  int argument = 1;
  for (uint8_t wanted : {toggled.first, toggled.second}) {
    if (wanted == 0) return;
    if (wanted > argument) {
      const uint8_t* start = line.Bytes();
      const uint8_t* after = AfterNth(start + at, start + line.Length(), wanted - argument, ',',
                                      kComment, start);
      if (after == nullptr) return;
      at = static_cast<int>(after - start);
      argument = wanted;
    }
    at = ToggleSign(line, at);
  }
}

// The values of the comma-separated items of the `count` bytes at `list`,
// last item first: each call gives the next value, without the blanks
// around it.
class ValuesFromTheBack {
 public:
  ValuesFromTheBack(const uint8_t* list, int count) : list_(list), end_(count) {}
  void Next(const uint8_t*& value, int& length) {
    int start = end_;
    while (start > 0 && list_[start - 1] != ',') --start;
    int first = start, last = end_;
    while (first < last && IsBlank(list_[first])) ++first;
    while (last > first && IsBlank(list_[last - 1])) --last;
    value = list_ + first;
    length = last - first;
    end_ = start - 1;  // before the comma, if there is one
  }

 private:
  const uint8_t* list_;
  int end_;
};

// The first comma in bytes [from, to) of `list`; `to` when there is none.
int FindComma(const uint8_t* list, int from, int to) {
  return static_cast<int>(FindAnyOf(list + from, list + to, ',', ',', ',', list) - list);
}

void Put(uint8_t*& out, const uint8_t* bytes, int count) {
  CopyBytes(out, bytes, count);
  out += count;
}

// The index list from `at` to the comment. Blank items at its start and its
// end stay where they are: the reader takes a blank first index as vertex 0
// and drops blank ones at the end, so the cycle is reversed with them kept
// there. Between them every item keeps its commas and blanks and takes the
// value of the item as far from the other end. The line keeps its length.
void ReverseIndexList(LineBuffer& line, int at, uint8_t* scratch) {
  uint8_t* bytes = line.Bytes();
  const uint8_t* end = bytes + line.Length();
  uint8_t* from = bytes + at;
  const void* comment = std::memchr(from, kComment, static_cast<size_t>(end - from));
  const uint8_t* to = comment != nullptr ? static_cast<const uint8_t*>(comment) : end;
  while (from < to && (IsBlank(*from) || *from == ',')) ++from;
  while (to > from && (IsBlank(to[-1]) || to[-1] == ',')) --to;
  int count = static_cast<int>(to - from);
  if (std::memchr(from, ',', static_cast<size_t>(count)) == nullptr) return;  // one value

  // [from, to) begins and ends with a value; its items are rewritten in
  // place from a copy.
  CopyBytes(scratch, from, count);
  uint8_t* out = from;
  ValuesFromTheBack values(scratch, count);
  int item = 0;
  for (;;) {
    int item_end = FindComma(scratch, item, count);
    int lead = item, trail = item_end;
    while (lead < item_end && IsBlank(scratch[lead])) ++lead;
    while (trail > lead && IsBlank(scratch[trail - 1])) --trail;
    const uint8_t* value;
    int length;
    values.Next(value, length);
    Put(out, scratch + item, lead - item);
    Put(out, value, length);
    Put(out, scratch + trail, item_end - trail);
    if (item_end == count) return;
    *out++ = ',';
    item = item_end + 1;
  }
}

// Most lines are short: their first 64 bytes are looked at in one go, as
// masks with bit i for byte i, and the rules are worked out from the masks.
// Where the window cannot tell (a word, an argument or a comment beyond it),
// the line goes the long way below, untouched.
constexpr int kWindow = 64;

uint64_t From(int i) { return i >= kWindow ? 0 : ~uint64_t{0} << i; }
uint64_t Below(int i) { return i >= kWindow ? ~uint64_t{0} : (uint64_t{1} << i) - 1; }
int Lowest(uint64_t bits) { return std::countr_zero(bits); }
int Highest(uint64_t bits) { return 63 - std::countl_zero(bits); }

struct Window {
  ByteClasses bytes;
  uint64_t known;  // the bytes of the line inside the window
  bool whole;      // the line ends inside the window
  // Where the text ends (the comment or the line's end), as far as the window
  // shows it; `end_known` when it does.
  int end = 0;
  bool end_known = false;
};

// A toggle of the sign at `at`, where the argument's first character that
// is not blank stands. Reckoned rather than branched on: the signs of
// numbers follow no pattern. The rest of a short line moves in one go.
void ToggleAt(LineBuffer& line, int at, bool short_line) {
  uint8_t* bytes = line.Bytes();
  uint8_t c = bytes[at];
  int sign = c == '-' || c == '+';  // a sign goes
  int minus = c != '-';             // a minus comes
  if (!short_line) return line.Replace(at, sign, minus, kMinusSign);
  Move64(bytes + at + minus, bytes + at + sign);
  bytes[at] = minus != 0 ? kMinusSign : bytes[at];
  line.SetLength(line.Length() + minus - sign);
}

// The toggles found first, then made from right to left, so that each
// position found stays right.
bool ToggleInWindow(LineBuffer& line, const Window& w, int arguments, Toggled toggled) {
  uint64_t commas = w.bytes.commas & From(arguments) & Below(w.end);
  int at[2];
  int count = 0;
  for (uint8_t wanted : {toggled.first, toggled.second}) {
    if (wanted == 0) break;
    int start = arguments;
    if (wanted > 1) {
      uint64_t before = commas;
      for (int skipped = 2; skipped < wanted && before != 0; ++skipped) before &= before - 1;
      if (before == 0) {
        if (w.end_known) break;  // no such argument
        return false;
      }
      start = Lowest(before) + 1;
    }
    uint64_t text = ~w.bytes.blanks & From(start) & Below(w.end);
    if (text == 0) {
      if (w.end_known) continue;  // a blank argument
      return false;
    }
    int first = Lowest(text);
    if (line.Bytes()[first] != ',') at[count++] = first;
  }
  while (count > 0) ToggleAt(line, at[--count], w.whole);
  return true;
}

// The index list as ReverseIndexList below has it, from masks: the items
// are rebuilt in `scratch`, copied there in whole steps, then copied back.
bool ReverseInWindow(LineBuffer& line, const Window& w, int arguments, uint8_t* scratch) {
  if (!w.end_known) return false;
  uint64_t values = ~(w.bytes.blanks | w.bytes.commas) & From(arguments) & Below(w.end);
  if (values == 0) return true;
  int from = Lowest(values), to = Highest(values) + 1;
  uint64_t commas = w.bytes.commas & From(from) & Below(to);
  if (commas == 0) return true;  // one value
  uint8_t* bytes = line.Bytes();
  uint8_t* out = scratch;
  auto put = [&](int at, int count) {
    CopyShort(out, bytes + at, count);
    out += count;
  };
  uint64_t ahead = commas, behind = commas;
  int item = from, other_end = to;
  for (;;) {
    int item_end = ahead != 0 ? Lowest(ahead) : to;
    ahead &= ahead - 1;
    int other = behind != 0 ? Highest(behind) + 1 : from;
    behind &= ~(uint64_t{1} << ((other - 1) & 63));
    uint64_t own = values & From(item) & Below(item_end);
    int lead = own != 0 ? Lowest(own) : item_end;
    int trail = own != 0 ? Highest(own) + 1 : item_end;
    uint64_t its = values & From(other) & Below(other_end);
    int value = its != 0 ? Lowest(its) : other;
    int value_end = its != 0 ? Highest(its) + 1 : other;
    put(item, lead - item);
    put(value, value_end - value);
    put(trail, item_end - trail);
    if (item_end == to) break;
    *out++ = ',';
    item = item_end + 1;
    other_end = other - 1;
  }
  CopyBytes(bytes + from, scratch, to - from);
  return true;
}

// False, the line untouched, where the window cannot tell.
bool MirrorInWindow(LineBuffer& line, int from, Format format, uint8_t* scratch, Command& command) {
  int length = line.Length();
  Window w{ClassifyBytes(line.Bytes()), Below(length), length <= kWindow};
  uint64_t known = w.known;
  uint64_t text = ~w.bytes.blanks & known & From(from);
  command = Command::kNone;
  if (text == 0) return w.whole;  // a blank line
  int word = Lowest(text), word_end, arguments = -1;
  if (format == Format::kB3d) {
    uint64_t ends = (w.bytes.blanks | w.bytes.comments) & known & From(word);
    if (ends == 0 && !w.whole) return false;
    word_end = ends != 0 ? Lowest(ends) : length;
    arguments = word_end;
  } else {
    uint64_t stops = (w.bytes.commas | w.bytes.comments) & known & From(word);
    if (stops == 0 && !w.whole) return false;
    int stop = stops != 0 ? Lowest(stops) : length;
    uint64_t letters = ~w.bytes.blanks & From(word) & Below(stop);
    word_end = letters != 0 ? Highest(letters) + 1 : word;
    if (stop < length && line.Bytes()[stop] == ',') arguments = stop + 1;
  }
  command = LookUpCommand(line.Bytes() + word, word_end - word);
  if (command == Command::kNone || command == Command::kMeshBuilder || arguments < 0) return true;
  uint64_t comments = w.bytes.comments & known & From(arguments);
  w.end = comments != 0 ? Lowest(comments) : std::min(length, kWindow);
  w.end_known = comments != 0 || w.whole;
  switch (command) {
    case Command::kVertex:
    case Command::kTranslate:
    case Command::kRotate:
    case Command::kShear: return ToggleInWindow(line, w, arguments, MirroredArguments(command));
    case Command::kFace: return ReverseInWindow(line, w, arguments, scratch);
    case Command::kNone:
    case Command::kMeshBuilder: break;
  }
  return true;
}

}  // namespace

Command MirrorLine(LineBuffer& line, int from, Format format, uint8_t* scratch) {
  Command command;
  if (MirrorInWindow(line, from, format, scratch, command)) return command;
  Parts parts = SplitLine(line, from, format);
  command = LookUpCommand(line.Bytes() + parts.word, parts.word_length);
  if (command == Command::kNone || parts.arguments < 0) return command;
  switch (command) {
    case Command::kVertex:
    case Command::kTranslate:
    case Command::kRotate:
    case Command::kShear:
      ToggleArguments(line, parts.arguments, MirroredArguments(command));
      break;
    case Command::kFace:
      ReverseIndexList(line, parts.arguments, scratch);
      break;
    case Command::kNone:
    case Command::kMeshBuilder:
      break;
  }
  return command;
}

}  // namespace b3d
