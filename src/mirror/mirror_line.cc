#include "mirror/mirror_line.h"

#include <algorithm>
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
constexpr Toggled MirroredArguments(Command command) {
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
// The line is written to a place of its own as it is mirrored, in a few
// whole copies. Where the window cannot tell (a word, an argument or a
// comment beyond it, a face list laid out unusually), nothing is written
// and the line goes the long way.
constexpr int kWindow = 64;
constexpr int kCannotTell = -1;
constexpr int kNoToggle = -2;
static_assert(kMirrorOverrun >= kWindow, "the window, from the start of a line of any length");
static_assert(kMirrorOverrun >= 24, "a command word's 24 bytes, loaded from inside the line");
static_assert(kMirrorOverrun >= 64, "a copy's last step");
static_assert(kMirrorOverrun <= LineBuffer::kSlack, "a line buffer's line is mirrored to scratch");

struct Window {
  const uint8_t* line;
  int length;
  ByteClasses bytes;  // of the line's bytes inside the window alone
  // Where the text ends (the comment or the line's end), as far as the
  // window shows it; `end_known` when it does.
  int end = 0;
  bool end_known = false;
};

int CopyWhole(const Window& w, uint8_t* out) {
  CopyInSteps(out, w.line, w.length);
  return w.length;
}

// Where argument `k` (1 or more) begins: at `arguments`, or after the
// (k-1)th of `commas`; -1 where there is no such comma.
template <int k>
int ArgumentStart(uint64_t commas, int arguments) {
  if constexpr (k == 1) {
    return arguments;
  } else {
    for (int skipped = 2; skipped < k; ++skipped) commas &= commas - 1;
    return commas != 0 ? Lowest(commas) + 1 : -1;
  }
}

// The first character of argument `k` that is not blank: where its sign is
// toggled; kNoToggle for an argument that is blank or missing.
template <int k>
int ToggledAt(const Window& w, uint64_t commas, int arguments) {
  if constexpr (k == 0) {
    return kNoToggle;
  } else {
    int start = ArgumentStart<k>(commas, arguments);
    uint64_t text = start < 0 ? 0 : ~w.bytes.blanks & From(start) & Below(w.end);
    if (text == 0) return w.end_known ? kNoToggle : kCannotTell;
    int first = Lowest(text);
    return w.line[first] == ',' ? kNoToggle : first;
  }
}

// The toggles are found first, then made as the line is copied. Each is
// reckoned rather than branched on, since the signs of numbers follow no
// pattern: a minus is written and kept unless the argument had one, and a
// sign read is skipped.
template <Command command>
int ToggleInWindow(const Window& w, int arguments, uint8_t* out) {
  constexpr Toggled kToggled = MirroredArguments(command);
  uint64_t commas = w.bytes.commas & From(arguments) & Below(w.end);
  int first = ToggledAt<kToggled.first>(w, commas, arguments);
  int second = ToggledAt<kToggled.second>(w, commas, arguments);
  if (first == kCannotTell || second == kCannotTell) return kCannotTell;
  int written = 0, read = 0;
  auto toggle = [&](int at) {
    CopyInSteps(out + written, w.line + read, at - read);
    written += at - read;
    uint8_t c = w.line[at];
    out[written] = kMinusSign;
    written += c != '-';
    read = at + (c == '-' || c == '+');
  };
  if (first >= 0) toggle(first);
  if (second >= 0) toggle(second);
  CopyInSteps(out + written, w.line + read, w.length - read);
  return written + w.length - read;
}

// The index list as ReverseIndexList above has it, for a list whose items
// are each blanks, one value and blanks (every list that exporters write).
// The values are runs of bytes in the masks, and what lies between two of
// them (blanks, a comma, blanks) stays where it is: the line is written
// head first, then the values from the last to the first with what lay
// between them in the list, then its tail; each piece is copied as 16
// bytes at least, the bytes past it overwritten by the next.
int ReverseInWindow(const Window& w, int arguments, uint8_t* out) {
  if (!w.end_known) return kCannotTell;
  uint64_t values = ~(w.bytes.blanks | w.bytes.commas) & From(arguments) & Below(w.end);
  if (values == 0) return CopyWhole(w, out);
  int from = Lowest(values), to = Highest(values) + 1;
  uint64_t list = From(from) & Below(to);
  uint64_t commas = w.bytes.commas & list;
  if (commas == 0) return CopyWhole(w, out);  // one value
  uint64_t blanks = w.bytes.blanks & list;
  uint64_t starts = values & ~(values << 1);
  uint64_t ends = values & ~(values >> 1);  // the last byte of each
  // Past each value, and past each comma, the first byte that is not blank,
  // found as a carry runs through the blanks: a comma after each value but
  // the last, a value after each comma. Any other list goes the long way.
  uint64_t after_values = ((ends << 1) + blanks) & ~blanks & Below(to);
  uint64_t after_commas = ((commas << 1) + blanks) & ~blanks;
  if ((after_values & ~commas) != 0 || (after_commas & commas) != 0) return kCannotTell;

  CopyInSteps(out, w.line, from);
  uint8_t* put_at = out + from;
  auto put = [&](int at, int count) {
    CopyShort(put_at, w.line + at, count);
    put_at += count;
  };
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

template <Format format>
int MirrorInWindow(const uint8_t* line, int length, ByteClasses bytes, int from, uint8_t* out,
                   Command& command) {
  uint64_t known = Below(length);
  bool whole = length <= kWindow;
  Window w{line, length, {bytes.blanks & known, bytes.commas & known, bytes.comments & known, 0}};
  uint64_t text = ~w.bytes.blanks & known & From(from);
  command = Command::kNone;
  if (text == 0) return whole ? CopyWhole(w, out) : kCannotTell;  // a blank line
  int word = Lowest(text), word_end, arguments = -1;
  if constexpr (format == Format::kB3d) {
    uint64_t ends = (w.bytes.blanks | w.bytes.comments) & From(word);
    if (ends == 0 && !whole) return kCannotTell;
    word_end = ends != 0 ? Lowest(ends) : length;
    arguments = word_end;
  } else {
    uint64_t stops = (w.bytes.commas | w.bytes.comments) & From(word);
    if (stops == 0 && !whole) return kCannotTell;
    int stop = stops != 0 ? Lowest(stops) : length;
    uint64_t letters = ~w.bytes.blanks & From(word) & Below(stop);
    word_end = letters != 0 ? Highest(letters) + 1 : word;
    if (stop < length && line[stop] == ',') arguments = stop + 1;
  }
  command = LookUpCommand(line + word, word_end - word);
  if (command == Command::kNone || command == Command::kMeshBuilder || arguments < 0) {
    return CopyWhole(w, out);
  }
  uint64_t comments = w.bytes.comments & From(arguments);
  w.end = comments != 0 ? Lowest(comments) : std::min(length, kWindow);
  w.end_known = comments != 0 || whole;
  switch (command) {
    case Command::kVertex: return ToggleInWindow<Command::kVertex>(w, arguments, out);
    case Command::kTranslate: return ToggleInWindow<Command::kTranslate>(w, arguments, out);
    case Command::kRotate: return ToggleInWindow<Command::kRotate>(w, arguments, out);
    case Command::kShear: return ToggleInWindow<Command::kShear>(w, arguments, out);
    case Command::kFace: return ReverseInWindow(w, arguments, out);
    case Command::kNone:
    case Command::kMeshBuilder: break;
  }
  return CopyWhole(w, out);
}

}  // namespace

int MirrorLineTo(const uint8_t* line, int length, const ByteClasses& bytes, int from,
                 Format format, uint8_t* out, Command& command) {
  if (format == Format::kCsv) return MirrorInWindow<Format::kCsv>(line, length, bytes, from, out, command);
  return MirrorInWindow<Format::kB3d>(line, length, bytes, from, out, command);
}

Command MirrorLine(LineBuffer& line, int from, Format format, uint8_t* scratch) {
  Command command;
  int written = MirrorLineTo(line.Bytes(), line.Length(), ClassifyBytes(line.Bytes()), from, format,
                             scratch, command);
  if (written != kCannotTell) {
    CopyBytes(line.Bytes(), scratch, written);
    line.SetLength(written);
    return command;
  }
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
