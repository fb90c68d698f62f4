#include "mirror/mirror_line.h"

namespace b3d {
namespace {

const LineText kVertex = "vertex";
const LineText kCapitalVertex = "Vertex";
const LineText kMinus = "-";
const LineText kFace = "face";
const LineText kCapitalFace = "Face";
const LineText kComma = ",";
const LineText kFaceAndSpace = "face ";

// The rules change the line in place (`line.RemoveAt (8, 1)` for
// line := RemoveAt (line, 8, 1)): one copy less for every line.

void ApplyVertexRule(LineText& line) {
  if (!HasPrefix(line, kVertex) && !HasPrefix(line, kCapitalVertex)) return;
  if (Locate(line, kMinus) == 8) {
    line.RemoveAt(8, 1);
  } else {
    line.InsertAt(kMinus, 8);
  }
}

// What is left of a face line while the slots take characters off its
// front: always a tail of the line, so it is kept as a position in it
// rather than copied after every character. Each member is one of the
// rule's operations on the rest:
//   StartsWith(c)  Locate (rest, c) is 1
//   RemoveFirst()  RemoveAt (rest, 1, 1)
//   MoveFirstTo()  Extend (slot, Slice (rest, 1, 1)), then RemoveAt (rest, 1, 1)
class Rest {
 public:
  Rest(const LineText& line, int first)
      : next_(line.Bytes() + first - 1), end_(line.Bytes() + line.Length()) {}
  bool Empty() const { return next_ >= end_; }
  bool StartsWith(uint8_t c) const { return next_ < end_ && *next_ == c; }
  void RemoveFirst() {
    if (next_ < end_) ++next_;
  }
  void MoveFirstTo(LineText& slot) {
    if (next_ < end_) slot.Append(*next_++);
  }

 private:
  const uint8_t* next_;
  const uint8_t* end_;
};

// One leading space is dropped, then the first character of the rest,
// whatever it is, moves to the end of the slot.
void CollectionStep(Rest& rest, LineText& slot) {
  if (rest.StartsWith(' ')) rest.RemoveFirst();
  rest.MoveFirstTo(slot);
}

// The step comes before the test, so a comma that stands first goes into
// the slot instead of ending it.
void CollectUpToComma(Rest& rest, LineText& slot) {
  do {
    CollectionStep(rest, slot);
  } while (!rest.StartsWith(',') && !rest.Empty());
  rest.RemoveFirst();
}

void CollectTheRest(Rest& rest, LineText& slot) {
  do {
    CollectionStep(rest, slot);
  } while (!rest.Empty());
}

void Rebuild(const FaceSlots& slots, LineText& line) {
  line = kFaceAndSpace;
  if (!slots.slot[3].Empty()) {
    line.Extend(slots.slot[3]);
    line.Extend(kComma);
  }
  line.Extend(slots.slot[2]);
  line.Extend(kComma);
  line.Extend(slots.slot[1]);
  line.Extend(kComma);
  line.Extend(slots.slot[0]);
}

void ApplyFaceRule(LineText& line, FaceSlots& slots) {
  if (!HasPrefix(line, kFace) && !HasPrefix(line, kCapitalFace)) return;
  Rest rest(line, 6);  // RemoveAt (line, 1, 5): the keyword and the character after it
  CollectUpToComma(rest, slots.slot[0]);
  CollectUpToComma(rest, slots.slot[1]);
  CollectUpToComma(rest, slots.slot[2]);
  CollectTheRest(rest, slots.slot[3]);
  Rebuild(slots, line);  // the rest is not looked at again
}

}  // namespace

void MirrorLine(LineText& line, FaceSlots& slots) {
  ApplyVertexRule(line);
  ApplyFaceRule(line, slots);
}

}  // namespace b3d
