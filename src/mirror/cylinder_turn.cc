#include "mirror/cylinder_turn.h"

#include <cassert>
#include <cstdint>

#include "text/decimal.h"

namespace b3d {
namespace {

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The whole number that bytes [from, to) are, blanks around it allowed;
// -1 where they are something else, 0 where they are blank.
long WholeNumber(const uint8_t* line, int from, int to) {
  while (from < to && IsBlank(line[from])) ++from;
  while (to > from && IsBlank(line[to - 1])) --to;
  if (from == to) return 0;
  if (line[from] == '+') ++from;
  long value = 0;
  int digits = 0;
  for (; from < to && IsDigit(line[from]); ++from, ++digits) {
    if (value < 1000000000) value = value * 10 + (line[from] - '0');
  }
  if (digits == 0) return -1;
  if (from < to && line[from] == '.') {
    for (++from; from < to && line[from] == '0'; ++from) {
    }
  }
  return from == to ? value : -1;
}

int ArgumentEnd(const uint8_t* line, int at, int end) {
  while (at < end && line[at] != ',') ++at;
  return at;
}

}  // namespace

int CylinderSides(const uint8_t* line, int at, int end) {
  long sides = WholeNumber(line, at, ArgumentEnd(line, at, end));
  return sides > 0 ? static_cast<int>(sides) : 0;
}

bool NamesVertexBelow(const uint8_t* line, int at, int end, int count) {
  // Blank indices at the list's end are dropped; any other is vertex 0.
  while (end > at && (IsBlank(line[end - 1]) || line[end - 1] == ',')) --end;
  while (at < end) {
    int stop = ArgumentEnd(line, at, end);
    long index = WholeNumber(line, at, stop);
    if (index >= 0 && index < count) return true;
    at = stop + 1;
  }
  return false;
}

bool FirstNamesVertexBelow(const uint8_t* line, int at, int end, int count) {
  long index = WholeNumber(line, at, ArgumentEnd(line, at, end));
  return index >= 0 && index < count;
}

namespace {

void PutNumber(int value, uint8_t*& out) {
  assert(value >= 0);
  out += PutDecimal(static_cast<uint64_t>(value), reinterpret_cast<char*>(out));
}

void PutBytes(const uint8_t* bytes, int from, int to, uint8_t*& out) {
  for (int i = from; i < to; ++i) *out++ = bytes[i];
}

// Index [from, to) of a list, blanks around it kept; `index` is the vertex
// it names, -1 for none.
void PutIndex(const uint8_t* line, int from, int to, int index, const CylinderTurns& turns,
              uint8_t*& out) {
  int lead = from, trail = to;
  while (lead < trail && IsBlank(line[lead])) ++lead;
  while (trail > lead && IsBlank(line[trail - 1])) --trail;
  if (index < 0 || index >= turns.SwappedCorners()) return PutBytes(line, from, to, out);
  PutBytes(line, from, lead, out);
  PutNumber(turns.MirrorCorner(index), out);
  PutBytes(line, trail, to, out);
}

// The vertex that index [from, to) names: a blank one is vertex 0; -1 for
// anything but digits.
int NamedVertex(const uint8_t* line, int from, int to) {
  while (from < to && IsBlank(line[from])) ++from;
  while (to > from && IsBlank(line[to - 1])) --to;
  long value = 0;
  for (int i = from; i < to; ++i) {
    if (!IsDigit(line[i])) return -1;
    if (value < 1000000000) value = value * 10 + (line[i] - '0');
  }
  return value < 1000000000 ? static_cast<int>(value) : -1;
}

}  // namespace

int PutMirrorCorners(const uint8_t* line, int at, int end, bool first_only,
                     const CylinderTurns& turns, int most, uint8_t* out) {
  uint8_t* start = out;
  // Blank indices at the list's end are dropped, and stay blank.
  int last = end;
  while (last > at && (IsBlank(line[last - 1]) || line[last - 1] == ',')) --last;
  bool first = true;
  for (int from = at; from <= end;) {
    int stop = ArgumentEnd(line, from, end);
    bool named = from < last && (first || !first_only);
    PutIndex(line, from, stop, named ? NamedVertex(line, from, stop) : -1, turns, out);
    if (out - start > most) return -1;
    if (stop == end) break;
    *out++ = ',';
    from = stop + 1;
    first = false;
  }
  return static_cast<int>(out - start);
}

int PutTurn(int sides, bool csv, uint8_t* out) {
  const char* head = csv ? "Rotate,0,1,0," : "Rotate 0,1,0,";
  int length = 0;
  while (head[length] != '\0') {
    out[length] = static_cast<uint8_t>(head[length]);
    ++length;
  }
  // Millionths of a degree, rounded half up.
  long millionths = (180000000L + sides / 2) / sides;
  long whole = millionths / 1000000, fraction = millionths % 1000000;
  length += PutDecimal(static_cast<uint64_t>(whole), reinterpret_cast<char*>(out + length));
  if (fraction != 0) {
    out[length++] = '.';
    for (long place = 100000; fraction != 0; place /= 10) {
      out[length++] = static_cast<uint8_t>('0' + fraction / place);
      fraction %= place;
    }
  }
  return length;
}

}  // namespace b3d
