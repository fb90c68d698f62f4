#include "mirror/animated_object.h"

#include <cstring>

namespace b3d {
namespace {

constexpr uint8_t kComment = ';';

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }
uint8_t Lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + ('a' - 'A')) : c; }
bool IsUpper(uint8_t c) { return c >= 'A' && c <= 'Z'; }
bool IsNameByte(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The `length` bytes at `text` are `word` (in lower case) in any case.
bool Is(const uint8_t* text, int length, const char* word) {
  int i = 0;
  for (; i < length; ++i) {
    if (word[i] == '\0' || Lower(text[i]) != static_cast<uint8_t>(word[i])) return false;
  }
  return word[i] == '\0';
}

bool EndsWith(const uint8_t* text, int length, const char* suffix) {
  int count = static_cast<int>(std::strlen(suffix));
  return length >= count && Is(text + length - count, count, suffix);
}

int Find(const uint8_t* bytes, int from, int to, uint8_t c) {
  if (from >= to) return to;
  const void* found = std::memchr(bytes + from, c, static_cast<size_t>(to - from));
  return found != nullptr ? static_cast<int>(static_cast<const uint8_t*>(found) - bytes) : to;
}

int SkipBlanks(const uint8_t* bytes, int at, int to) {
  while (at < to && IsBlank(bytes[at])) ++at;
  return at;
}

int TrimEnd(const uint8_t* bytes, int from, int to) {
  while (to > from && IsBlank(bytes[to - 1])) --to;
  return to;
}

// The sign of value `k` (1 or more) of the comma-separated values from `at`
// to `end` toggled at its first character that is not blank: a minus goes,
// a plus becomes a minus, anything else gets a minus in front; a blank or
// missing value stays. Returns how much longer the line became.
int ToggleValue(LineBuffer& line, int at, int end, int k) {
  const uint8_t* bytes = line.Bytes();
  for (int skipped = 1; skipped < k; ++skipped) {
    at = Find(bytes, at, end, ',');
    if (at == end) return 0;
    ++at;
  }
  at = SkipBlanks(bytes, at, end);
  if (at == end || bytes[at] == ',') return 0;
  if (bytes[at] == '-') {
    line.RemoveAt(at);
    return -1;
  }
  if (bytes[at] == '+') {
    line.Bytes()[at] = '-';
    return 0;
  }
  line.InsertAt(at, '-');
  return 1;
}

// The door variables that trade places, by the length of the side word.
struct DoorWord {
  const char* word;
  int side;  // the length of "left" or "right" at its start
  const char* other;
};
constexpr DoorWord kDoorWords[] = {
    {"leftdoors", 4, "right"},        {"rightdoors", 5, "left"},
    {"leftdoorstarget", 4, "right"},  {"rightdoorstarget", 5, "left"},
    {"leftdoorbutton", 4, "right"},   {"rightdoorbutton", 5, "left"},
};

const DoorWord* FindDoorWord(const uint8_t* name, int length) {
  for (const DoorWord& door : kDoorWords) {
    if (Is(name, length, door.word)) return &door;
  }
  return nullptr;
}

// The other side's word in the case the side word was written in: all
// lower, all capitals, or a capital and then lower case; any other mix
// gives lower case.
void PutOtherSide(const uint8_t* side, int length, const char* other, uint8_t*& out) {
  bool all_upper = true, rest_lower = true;
  for (int i = 0; i < length; ++i) {
    all_upper = all_upper && IsUpper(side[i]);
    rest_lower = rest_lower && (i == 0 || !IsUpper(side[i]));
  }
  bool capital = IsUpper(side[0]) && rest_lower;
  for (int i = 0; other[i] != '\0'; ++i) {
    uint8_t c = static_cast<uint8_t>(other[i]);
    if (all_upper || (capital && i == 0)) c = static_cast<uint8_t>(c - ('a' - 'A'));
    *out++ = c;
  }
}

// What a formula holds that matters: its door variables trade places, and
// a billboard variable cannot be mirrored. The formula is bytes [at, end)
// of the line; its names are the runs of letters, digits and '_'. The line
// changes only where it keeps within the line buffer.
bool SwapDoorsAndFindBillboards(LineBuffer& line, int at, int end, uint8_t* scratch) {
  const uint8_t* bytes = line.Bytes();
  uint8_t* out = scratch;
  int copied = 0;
  bool billboard = false, swapped = false;
  constexpr int kRoom = LineBuffer::kCapacity + LineBuffer::kGrowth;
  while (at < end) {
    if (!IsNameByte(bytes[at])) {
      ++at;
      continue;
    }
    int name = at;
    while (at < end && IsNameByte(bytes[at])) ++at;
    int length = at - name;
    billboard = billboard || Is(bytes + name, length, "billboardx") ||
                Is(bytes + name, length, "billboardy");
    const DoorWord* door = FindDoorWord(bytes + name, length);
    if (door == nullptr) continue;
    int other = static_cast<int>(std::strlen(door->other));
    if ((out - scratch) + (name - copied) + other + (line.Length() - name - door->side) > kRoom) {
      return billboard;  // too long to grow: the line stays as it is
    }
    std::memcpy(out, bytes + copied, static_cast<size_t>(name - copied));
    out += name - copied;
    PutOtherSide(bytes + name, door->side, door->other, out);
    copied = name + door->side;
    swapped = true;
  }
  if (!swapped) return billboard;
  std::memcpy(out, bytes + copied, static_cast<size_t>(line.Length() - copied));
  out += line.Length() - copied;
  int length = static_cast<int>(out - scratch);
  std::memcpy(line.Bytes(), scratch, static_cast<size_t>(length));
  line.SetLength(length);
  return billboard;
}

// The line's section name, between '[' at `at` and ']' (or the text's end).
void SectionName(const uint8_t* bytes, int at, int end, int& name, int& length) {
  name = SkipBlanks(bytes, at + 1, end);
  int close = Find(bytes, name, end, ']');
  length = TrimEnd(bytes, name, close) - name;
}

}  // namespace

const char* AddedDirectionLine(AddedDirection which) {
  switch (which) {
    case kAddTranslateX: return "TranslateXDirection = -1, 0, 0";
    case kAddRotateY: return "RotateYDirection = 0, -1, 0";
    case kAddRotateZ: return "RotateZDirection = 0, 0, -1";
  }
  return "";
}

void AnimatedObject::Begin() {
  section_ = Section::kNone;
  EndSection();
  warned_count_ = 0;
}

uint8_t AnimatedObject::EndSection() {
  uint8_t added = 0;
  if (section_ == Section::kObject) {
    if (translate_x_function_ && !translate_x_direction_) added |= kAddTranslateX;
    if (rotate_y_function_ && !rotate_y_direction_) added |= kAddRotateY;
    if (rotate_z_function_ && !rotate_z_direction_) added |= kAddRotateZ;
  }
  translate_x_function_ = translate_x_direction_ = false;
  rotate_y_function_ = rotate_y_direction_ = false;
  rotate_z_function_ = rotate_z_direction_ = false;
  return added;
}

uint8_t AnimatedObject::Finish() {
  uint8_t added = EndSection();
  section_ = Section::kNone;
  return added;
}

bool AnimatedObject::FirstTimeNotMirrored(const uint8_t* key, int length) {
  for (int i = 0; i < warned_count_; ++i) {
    if (warned_length_[i] == length && Is(key, length, reinterpret_cast<const char*>(warned_[i]))) {
      return false;
    }
  }
  // A key too long to keep, or one past the room, is named each time.
  if (length >= kLongestWarnedKey || warned_count_ == kWarnedKeys) return true;
  for (int i = 0; i < length; ++i) warned_[warned_count_][i] = Lower(key[i]);
  warned_[warned_count_][length] = '\0';
  warned_length_[warned_count_] = static_cast<uint8_t>(length);
  ++warned_count_;
  return true;
}

AnimatedLine AnimatedObject::Mirror(LineBuffer& line, int from, uint8_t* scratch) {
  AnimatedLine result;
  const uint8_t* bytes = line.Bytes();
  int end = Find(bytes, from, line.Length(), kComment);
  int at = SkipBlanks(bytes, from, end);
  if (at < end && bytes[at] == '[') {
    int name, length;
    SectionName(bytes, at, end, name, length);
    result.added_before = EndSection();
    section_ = Is(bytes + name, length, "object")             ? Section::kObject
               : Is(bytes + name, length, "include")          ? Section::kInclude
               : Is(bytes + name, length, "sound")            ? Section::kSound
               : Is(bytes + name, length, "statechangesound") ? Section::kStateChangeSound
                                                              : Section::kOther;
    result.object_section = section_ == Section::kObject || section_ == Section::kInclude;
    return result;
  }
  if (section_ == Section::kNone || section_ == Section::kOther || at == end) return result;
  int equals = Find(bytes, at, end, '=');
  if (equals == end) {
    if (section_ == Section::kInclude) {  // a file to include
      result.names_from = at;
      result.names_to = TrimEnd(bytes, at, end);
    }
    return result;
  }
  MirrorKey(line, at, TrimEnd(bytes, at, equals) - at, equals + 1, end, scratch, result);
  return result;
}

void AnimatedObject::MirrorKey(LineBuffer& line, int key, int key_length, int value, int end,
                               uint8_t* scratch, AnimatedLine& result) {
  const uint8_t* name = line.Bytes() + key;
  auto is = [&](const char* word) { return Is(name, key_length, word); };
  bool object = section_ == Section::kObject;
  if (is("position")) {
    ToggleValue(line, value, end, 1);
    return;
  }
  if (object && is("states")) {
    result.names_from = value;
    result.names_to = end;
    return;
  }
  if (object && (is("translatexdirection") || is("translateydirection") ||
                 is("translatezdirection"))) {
    translate_x_direction_ = translate_x_direction_ || is("translatexdirection");
    ToggleValue(line, value, end, 1);
    return;
  }
  if (object && (is("rotatexdirection") || is("rotateydirection") || is("rotatezdirection"))) {
    rotate_y_direction_ = rotate_y_direction_ || is("rotateydirection");
    rotate_z_direction_ = rotate_z_direction_ || is("rotatezdirection");
    int grown = ToggleValue(line, value, end, 2);
    ToggleValue(line, value, end + grown, 3);
    return;
  }
  if (object) {
    auto any_form = [&](const char* function, const char* rpn, const char* script) {
      return is(function) || is(rpn) || is(script);
    };
    translate_x_function_ = translate_x_function_ ||
        any_form("translatexfunction", "translatexfunctionrpn", "translatexscript");
    rotate_y_function_ = rotate_y_function_ ||
        any_form("rotateyfunction", "rotateyfunctionrpn", "rotateyscript");
    rotate_z_function_ = rotate_z_function_ ||
        any_form("rotatezfunction", "rotatezfunctionrpn", "rotatezscript");
  }
  bool not_mirrored = EndsWith(name, key_length, "script");
  if (EndsWith(name, key_length, "function") || EndsWith(name, key_length, "functionrpn")) {
    not_mirrored = SwapDoorsAndFindBillboards(line, value, end, scratch);
  }
  if (not_mirrored && FirstTimeNotMirrored(line.Bytes() + key, key_length)) {
    result.not_mirrored = true;
    result.key = key;
    result.key_length = key_length;
  }
}

bool ObjectNames::Next(int& offset, int& length) {
  while (at_ < to_) {
    int comma = Find(line_, at_, to_, ',');
    int from = SkipBlanks(line_, at_, comma);
    int to = TrimEnd(line_, from, comma);
    at_ = comma + 1;
    if (to > from) {
      offset = from;
      length = to - from;
      return true;
    }
  }
  return false;
}

bool BeginsObjectSection(const uint8_t* line, int length, int from) {
  int end = Find(line, from, length, kComment);
  int at = SkipBlanks(line, from, end);
  if (at == end || line[at] != '[') return false;
  int name, name_length;
  SectionName(line, at, end, name, name_length);
  return Is(line + name, name_length, "object") || Is(line + name, name_length, "include");
}

}  // namespace b3d
