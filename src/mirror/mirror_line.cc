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

bool StartsWithEither(const LineText& line, int16_t count, const LineText& lower,
                      const LineText& capital) {
  LineText head = Slice(line, 1, count);
  return Equals(head, lower) || Equals(head, capital);
}

void ApplyVertexRule(LineText& line) {
  if (!StartsWithEither(line, 6, kVertex, kCapitalVertex)) return;
  if (Locate(line, kMinus) == 8) {
    line = RemoveAt(line, 8, 1);
  } else {
    line = InsertAt(line, kMinus, 8);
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
  Rest(const LineText& line, int first) : line_(line), next_(first) {}
  bool Empty() const { return next_ > line_.Length(); }
  bool StartsWith(uint8_t c) const { return !Empty() && line_.At(next_) == c; }
  void RemoveFirst() {
    if (!Empty()) ++next_;
  }
  void MoveFirstTo(LineText& slot) {
    if (!Empty()) slot.Append(line_.At(next_++));
  }

 private:
  const LineText& line_;
  int next_;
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

LineText Rebuild(const FaceSlots& slots) {
  LineText line = kFaceAndSpace;
  if (!slots.slot[3].Empty()) {
    line = Extend(line, slots.slot[3]);
    line = Extend(line, kComma);
  }
  line = Extend(line, slots.slot[2]);
  line = Extend(line, kComma);
  line = Extend(line, slots.slot[1]);
  line = Extend(line, kComma);
  return Extend(line, slots.slot[0]);
}

void ApplyFaceRule(LineText& line, FaceSlots& slots) {
  if (!StartsWithEither(line, 4, kFace, kCapitalFace)) return;
  Rest rest(line, 6);  // RemoveAt (line, 1, 5): the keyword and the character after it
  CollectUpToComma(rest, slots.slot[0]);
  CollectUpToComma(rest, slots.slot[1]);
  CollectUpToComma(rest, slots.slot[2]);
  CollectTheRest(rest, slots.slot[3]);
  line = Rebuild(slots);
}

}  // namespace

void MirrorLine(LineText& line, FaceSlots& slots) {
  ApplyVertexRule(line);
  ApplyFaceRule(line, slots);
}

}  // namespace b3d
