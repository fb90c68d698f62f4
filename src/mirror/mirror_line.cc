#include "mirror/mirror_line.h"

#include <cstring>

#include "text/byte_words.h"

namespace b3d {
namespace {

const LineText kFaceAndSpace = "face ";
const LineText kFace2AndSpace = "face2 ";

constexpr uint8_t kComment = ';';
constexpr int kVertexArguments = 7;  // the first position after "vertex"

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }

// The rules work on the line without its comment (from its first ';' on);
// changed in place, the line carries the comment along behind the text.

// Whether a comment begins after `position`.
bool CommentFollows(const LineText& line, int position) {
  return std::memchr(line.Bytes() + position, kComment,
                     static_cast<size_t>(line.Length() - position)) != nullptr;
}

// A sign toggle of the argument whose first character that is not blank
// stands at `position`: a minus goes, a plus becomes a minus, anything else
// gets a minus in front. The text before the comment is cut at 255 by each
// toggle, the whole line only when the comment is back: so a comment's last
// character that an insertion pushes off a full line is held in `held`, and
// comes back when a later toggle removes a minus.
void ToggleSign(LineText& line, int position, int& held) {
  static constexpr uint8_t kMinusSign = '-';
  uint8_t c = line.At(position);
  // Reckoned rather than branched on: the signs of numbers follow no pattern.
  int sign = c == '-' || c == '+';
  int minus = c != '-';
  if (minus > sign && line.Length() == LineText::kCapacity && CommentFollows(line, position)) {
    held = line.At(LineText::kCapacity);
  }
  line.Splice(position, sign, &kMinusSign, minus);
  if (minus < sign) {
    if (held >= 0) line.Append(static_cast<uint8_t>(held));
    held = -1;
  }
}

// The numbers, ascending, of the arguments whose sign a command toggles;
// 0 ends the list.
using Arguments = uint8_t[2];

// Argument 1 begins at `position`, argument k > 1 after the (k-1)th comma;
// each ends at the next comma. Toggles those in `wanted`, left to right, on
// the line as the toggle before left it. A blank or missing argument stays.
void ToggleArguments(LineText& line, int position, const Arguments& wanted) {
  int argument = 1;
  int held = -1;
  for (uint8_t next : wanted) {
    if (next == 0) return;
    if (argument < next) {
      const uint8_t* start = line.Bytes();
      const uint8_t* after = AfterNth(start + position - 1, start + line.Length(), next - argument,
                                      ',', kComment, start);
      if (after == nullptr) return;
      position = static_cast<int>(after - start) + 1;
      argument = next;
    }
    while (position <= line.Length() && IsBlank(line.At(position))) ++position;
    if (position > line.Length() || line.At(position) == kComment) return;
    if (line.At(position) != ',') ToggleSign(line, position, held);
  }
}

// The vertex's x and, where the line has one, its normal's x.
void ApplyVertexRule(LineText& line) {
  static constexpr Arguments kXAndNormalX = {1, 4};
  ToggleArguments(line, kVertexArguments, kXAndNormalX);
}

// "vertex" or "Vertex" at position 1; the rest of the keyword is compared
// at once, since every line is asked.
bool IsVertexLine(const LineText& line) {
  return line.Length() >= 6 && (line.At(1) == 'v' || line.At(1) == 'V') &&
         std::memcmp(line.Bytes() + 1, "ertex", 5) == 0;
}

// Commands whose meaning changes sign with x, spelled as written or all in
// lower case.
struct Command {
  const char* word;
  const char* lower_case;
  Arguments toggled;
};

// Translate's shift along x; Rotate's axis y and z (mirrored at x = 0 the
// rotation turns the other way about the mirrored axis); Shear's x of the
// direction and of the shear vector.
constexpr Command kCommands[] = {
    {"Translate", "translate", {1, 0}}, {"TranslateAll", "translateall", {1, 0}},
    {"Rotate", "rotate", {2, 3}},       {"RotateAll", "rotateall", {2, 3}},
    {"Shear", "shear", {1, 4}},         {"ShearAll", "shearall", {1, 4}},
};

// The command word runs from position 1 to the first blank, comment or end.
int CommandWordLength(const LineText& line) {
  int length = 0;
  while (length < line.Length()) {
    uint8_t c = line.At(length + 1);
    if (IsBlank(c) || c == kComment) break;
    ++length;
  }
  return length;
}

bool IsWord(const LineText& line, int length, const char* word) {
  return std::strlen(word) == static_cast<size_t>(length) &&
         std::memcmp(line.Bytes(), word, static_cast<size_t>(length)) == 0;
}

// Every command word named above begins with one of these.
bool MayBeCommand(uint8_t first) {
  switch (first) {
    case 'T': case 't': case 'R': case 'r': case 'S': case 's':
      return true;
    default:
      return false;
  }
}

void ApplyCommandRule(LineText& line) {
  if (line.Empty() || !MayBeCommand(line.At(1))) return;
  int length = CommandWordLength(line);
  for (const Command& command : kCommands) {
    if (IsWord(line, length, command.word) || IsWord(line, length, command.lower_case)) {
      ToggleArguments(line, length + 1, command.toggled);
      return;
    }
  }
}

// A face's index list: pieces of the slots, in order.
struct Item {
  const uint8_t* bytes;
  int length;
};

struct IndexList {
  Item items[LineText::kCapacity + 4];  // a slot of n commas gives n + 1
  int count = 0;
  void Add(const LineText& slot, int from) {
    items[count++] = {slot.Bytes() + from, slot.Length() - from};
  }
};

// What is left of a face line while the slots take characters off its
// front: [next, end), always a tail of the line, ending where the comment
// begins.
struct Rest {
  const uint8_t* next;
  const uint8_t* end;
  bool Empty() const { return next == end || *next == kComment; }
};

// Neither a space, a comma nor the comment's start.
bool IsPlain(uint8_t c) { return c != ' ' && c != ',' && c != kComment; }

// Collects a slot from the rest and adds the slot's text, split at its
// commas, to the list (an empty slot adds nothing). A collection step drops
// one leading space, then moves the first character of the rest, whatever it
// is, to the end of the slot. Slots 1 to 3 end at a comma, which goes; the
// step comes before that test, so a comma that stands first goes into the
// slot instead. Slot 4 takes the rest. Between a space and a comma every
// step moves one plain character, so such a run moves at once.
void CollectSlot(Rest& rest, bool last, LineText& slot, IndexList& list) {
  int item = 0;  // where the slot's current item begins
  auto move_first = [&] {
    if (*rest.next == ',') {
      list.Add(slot, item);
      item = slot.Length() + 1;
    }
    slot.Append(*rest.next++);
  };
  if (!rest.Empty() && *rest.next == ' ') ++rest.next;
  if (!rest.Empty()) {
    move_first();
    for (;;) {
      rest.next = slot.AppendWhile(rest.next, rest.end, IsPlain);
      if (rest.Empty() || (*rest.next == ',' && !last)) break;
      if (*rest.next == ' ') ++rest.next;  // the step drops it and moves the next
      if (rest.Empty()) break;
      move_first();
    }
  }
  if (!slot.Empty()) list.Add(slot, item);
  if (!last && !rest.Empty()) ++rest.next;  // the comma that ended the slot
}

bool IsBlankItem(const Item& item) {
  for (int i = 0; i < item.length; ++i) {
    if (!IsBlank(item.bytes[i])) return false;
  }
  return true;
}

// The list in reverse order, joined by commas; blank items at its end (a
// trailing comma) stay at the end.
void AppendReversed(const IndexList& list, LineText& line) {
  int kept = list.count;
  while (kept > 0 && IsBlankItem(list.items[kept - 1])) --kept;
  bool first = true;
  auto put = [&](const Item& item) {
    if (!first) line.Append(',');
    first = false;
    line.AppendBytes(item.bytes, item.length);
  };
  for (int i = kept - 1; i >= 0; --i) put(list.items[i]);
  for (int i = kept; i < list.count; ++i) put(list.items[i]);
}

// The usual face line: "face " or "face2 " (with either case of the first
// letter), then indices and commas only, no item empty. The slots take such
// items as they stand, so the list is reversed at once; every other face
// line goes through the slots.
bool ReversePlainFace(LineText& line) {
  int length = line.Length();
  int start = 0;
  if (length > 5 && line.At(5) == ' ') {
    start = 5;
  } else if (length > 6 && line.At(5) == '2' && line.At(6) == ' ') {
    start = 6;
  } else {
    return false;
  }
  const uint8_t* rest = line.Bytes() + start;
  const uint8_t* end = line.Bytes() + length;
  if (FindAnyOf(rest, end, ' ', '\t', kComment, line.Bytes()) != end) return false;
  uint8_t reversed[LineText::kCapacity];
  int count = 0;
  const uint8_t* item_end = end;
  for (const uint8_t* at = end - 1;; --at) {
    if (at >= rest && *at != ',') continue;
    const uint8_t* item = at + 1;
    if (item == item_end) return false;  // an empty item: a comma first, last or doubled
    if (count > 0) reversed[count++] = ',';
    CopyBytes(reversed + count, item, static_cast<int>(item_end - item));
    count += static_cast<int>(item_end - item);
    if (at < rest) break;
    item_end = at;
  }
  line.Clear();
  line.Extend(start == 6 ? kFace2AndSpace : kFaceAndSpace);
  line.AppendBytes(reversed, count);
  return true;
}

// "face" or "Face" at position 1.
bool IsFaceLine(const LineText& line) {
  return line.Length() >= 4 && (line.At(1) == 'f' || line.At(1) == 'F') &&
         std::memcmp(line.Bytes() + 1, "ace", 3) == 0;
}

void ApplyFaceRule(LineText& line, FaceSlots& slots) {
  if (ReversePlainFace(line)) return;
  // RemoveAt (line, 1, 5): the keyword and the character after it, unless
  // that character begins the comment.
  bool comment_after_keyword = line.Length() >= 5 && line.At(5) == kComment;
  bool double_sided = line.Length() >= 5 && line.At(5) == '2';
  Rest rest{line.Bytes() + (comment_after_keyword || line.Length() < 5 ? 4 : 5),
            line.Bytes() + line.Length()};
  IndexList list;
  for (int s = 0; s < 4; ++s) CollectSlot(rest, s == 3, slots.slot[s], list);

  const LineText& keyword = double_sided ? kFace2AndSpace : kFaceAndSpace;
  if (rest.next == rest.end) {  // no comment: the slots hold all that is needed
    line.Clear();
    line.Extend(keyword);
    AppendReversed(list, line);
    return;
  }
  LineText rebuilt;
  rebuilt.Extend(keyword);
  AppendReversed(list, rebuilt);
  rebuilt.AppendBytes(rest.next, static_cast<int>(rest.end - rest.next));  // the comment
  line = rebuilt;
}

}  // namespace

void MirrorLine(LineText& line, FaceSlots& slots) {
  if (IsVertexLine(line)) {
    ApplyVertexRule(line);
  } else if (IsFaceLine(line)) {
    ApplyFaceRule(line, slots);
  } else {
    ApplyCommandRule(line);
  }
}

}  // namespace b3d
