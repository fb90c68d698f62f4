#include "mirror/mirror_line.h"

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

}  // namespace

Command MirrorLine(LineBuffer& line, int from, Format format, uint8_t* scratch) {
  Parts parts = SplitLine(line, from, format);
  Command command = LookUpCommand(line.Bytes() + parts.word, parts.word_length);
  if (command == Command::kNone || parts.arguments < 0) return command;
  switch (command) {
    case Command::kVertex:
      ToggleArguments(line, parts.arguments, {1, 4});
      break;
    case Command::kTranslate:
      ToggleArguments(line, parts.arguments, {1, 0});
      break;
    case Command::kRotate:
      ToggleArguments(line, parts.arguments, {2, 3});
      break;
    case Command::kShear:
      ToggleArguments(line, parts.arguments, {1, 4});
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
