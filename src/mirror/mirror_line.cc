// One line mirrored: MirrorLine tries the window over its first 64 bytes
// (mirror_window.cc) and, where they do not tell, takes the long way here,
// step by step over the line buffer, for a line of any length and layout.
#include "mirror/mirror_line.h"

#include <cassert>
#include <cstring>
#include <initializer_list>

#include "text/byte_words.h"

namespace b3d {
namespace {

constexpr uint8_t kMinusSign = '-';
constexpr uint8_t kPlusSign = '+';

// A line split where the rules need it: its command word, and where its
// first argument (or its index list) begins; -1 where the word is not
// followed by the separator that arguments need.
struct Parts {
  int word = 0;
  int word_length = 0;
  int arguments = -1;
};

// The word begins at the first byte that is not blank, and ends as the
// format's WordEnd says.
Parts SplitLine(const LineBuffer& line, int from, const FormatRules& rules) {
  const uint8_t* start = line.Bytes();
  const uint8_t* end = start + line.Length();
  const uint8_t* word = start + from;
  while (word < end && rules.blanks.Holds(*word)) ++word;
  Parts parts;
  parts.word = static_cast<int>(word - start);
  switch (rules.word_end) {
    case WordEnd::kBlank: {
      const uint8_t* after = FindAnyOf(word, end, rules.blanks.a, rules.blanks.b, rules.comment, start);
      parts.word_length = static_cast<int>(after - word);
      parts.arguments = static_cast<int>(after - start);
      break;
    }
    case WordEnd::kSeparator: {
      const uint8_t* stop = FindAnyOf(word, end, rules.word_separator, rules.comment, rules.comment, start);
      const uint8_t* after = stop;
      while (after > word && rules.blanks.Holds(after[-1])) --after;
      parts.word_length = static_cast<int>(after - word);
      if (stop < end && *stop == rules.word_separator) {
        parts.arguments = static_cast<int>(stop - start) + 1;
      }
      break;
    }
  }
  return parts;
}

// The sign toggle of the argument that begins at `at`, as Change::kToggleSigns
// has it. Returns where the argument now goes on.
int ToggleSign(LineBuffer& line, int at, const FormatRules& rules) {
  uint8_t* bytes = line.Bytes();
  while (at < line.Length() && rules.blanks.Holds(bytes[at])) ++at;
  if (at == line.Length()) return at;
  uint8_t c = bytes[at];
  if (c == rules.separator || c == rules.comment) return at;
  if (c == kMinusSign) {
    line.RemoveAt(at);
  } else if (c == kPlusSign) {
    bytes[at] = kMinusSign;
  } else {
    line.InsertAt(at, kMinusSign);
  }
  return at;
}

// Argument 1 begins at `at`, argument k > 1 after the (k-1)th separator that
// follows; a comment ends them all.
void ToggleArguments(LineBuffer& line, int at, CommandRule rule, const FormatRules& rules) {
  int argument = 1;
  for (uint8_t wanted : {rule.first, rule.second}) {
    if (wanted == 0) return;
    if (wanted > argument) {
      const uint8_t* start = line.Bytes();
      const uint8_t* after = AfterNth(start + at, start + line.Length(), wanted - argument,
                                      rules.separator, rules.comment, start);
      if (after == nullptr) return;
      at = static_cast<int>(after - start);
      argument = wanted;
    }
    at = ToggleSign(line, at, rules);
  }
}

// The values of the separated items of the `count` bytes at `list`, last
// item first: each call gives the next value, without the blanks around it.
class ValuesFromTheBack {
 public:
  ValuesFromTheBack(const uint8_t* list, int count, const FormatRules& rules)
      : list_(list), end_(count), rules_(rules) {}
  void Next(const uint8_t*& value, int& length) {
    int start = end_;
    while (start > 0 && list_[start - 1] != rules_.separator) --start;
    int first = start, last = end_;
    while (first < last && rules_.blanks.Holds(list_[first])) ++first;
    while (last > first && rules_.blanks.Holds(list_[last - 1])) --last;
    value = list_ + first;
    length = last - first;
    end_ = start - 1;  // before the separator, if there is one
  }

 private:
  const uint8_t* list_;
  int end_;
  const FormatRules& rules_;
};

// The first separator in bytes [from, to) of `list`; `to` when there is none.
int FindSeparator(const uint8_t* list, int from, int to, const FormatRules& rules) {
  uint8_t s = rules.separator;
  return static_cast<int>(FindAnyOf(list + from, list + to, s, s, s, list) - list);
}

void Put(uint8_t*& out, const uint8_t* bytes, int count) {
  CopyBytes(out, bytes, count);
  out += count;
}

// The index list from `at` to the comment, as Change::kReverseIndexList has
// it; `scratch` holds a copy of the list while it is rewritten.
void ReverseIndexList(LineBuffer& line, int at, std::span<uint8_t> scratch,
                      const FormatRules& rules) {
  uint8_t* bytes = line.Bytes();
  const uint8_t* end = bytes + line.Length();
  uint8_t* from = bytes + at;
  const void* comment = std::memchr(from, rules.comment, static_cast<size_t>(end - from));
  const uint8_t* to = comment != nullptr ? static_cast<const uint8_t*>(comment) : end;
  auto outside = [&](uint8_t c) { return rules.blanks.Holds(c) || c == rules.separator; };
  while (from < to && outside(*from)) ++from;
  while (to > from && outside(to[-1])) --to;
  int count = static_cast<int>(to - from);
  if (std::memchr(from, rules.separator, static_cast<size_t>(count)) == nullptr) return;  // one value

  // [from, to) begins and ends with a value; its items are rewritten in
  // place from a copy.
  assert(static_cast<size_t>(count) <= scratch.size());
  uint8_t* copy = scratch.data();
  CopyBytes(copy, from, count);
  uint8_t* out = from;
  ValuesFromTheBack values(copy, count, rules);
  int item = 0;
  for (;;) {
    int item_end = FindSeparator(copy, item, count, rules);
    int lead = item, trail = item_end;
    while (lead < item_end && rules.blanks.Holds(copy[lead])) ++lead;
    while (trail > lead && rules.blanks.Holds(copy[trail - 1])) --trail;
    const uint8_t* value;
    int length;
    values.Next(value, length);
    Put(out, copy + item, lead - item);
    Put(out, value, length);
    Put(out, copy + trail, item_end - trail);
    if (item_end == count) return;
    *out++ = rules.separator;
    item = item_end + 1;
  }
}

}  // namespace

Command MirrorLineTheLongWay(LineBuffer& line, int from, Format format, std::span<uint8_t> scratch) {
  assert(from >= 0 && from <= line.Length());
  assert(scratch.size() >= static_cast<size_t>(MirrorRoom(line.Length())));
  const FormatRules& rules = RulesOf(format);
  Parts parts = SplitLine(line, from, rules);
  Command command = LookUpCommand(*rules.words, line.Bytes() + parts.word, parts.word_length);
  if (parts.arguments < 0) return command;
  CommandRule rule = rules.rule_of(command);
  [[maybe_unused]] int length = line.Length();
  switch (rule.change) {
    case Change::kNone:
      break;
    case Change::kToggleSigns:
      ToggleArguments(line, parts.arguments, rule, rules);
      // A sign put in or taken out for each toggled argument at most.
      assert(line.Length() >= length - LineBuffer::kGrowth && line.Length() <= length + LineBuffer::kGrowth);
      break;
    case Change::kReverseIndexList:
      ReverseIndexList(line, parts.arguments, scratch, rules);
      assert(line.Length() == length);
      break;
  }
  return command;
}

LineCommand CommandOfLine(const LineBuffer& line, int from, Format format) {
  const FormatRules& rules = RulesOf(format);
  Parts parts = SplitLine(line, from, rules);
  return {LookUpCommand(*rules.words, line.Bytes() + parts.word, parts.word_length),
          parts.arguments >= 0};
}

Command MirrorLine(LineBuffer& line, int from, Format format, std::span<uint8_t> scratch) {
  Command command;
  int written = MirrorLineTo(line.Bytes(), line.Length(), from, format, scratch, command);
  if (written < 0) return MirrorLineTheLongWay(line, from, format, scratch);  // the window did not tell
  CopyBytes(line.Bytes(), scratch.data(), written);
  line.SetLength(written);
  return command;
}

}  // namespace b3d
