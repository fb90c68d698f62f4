#include "mirror/mirror_line.h"

namespace b3d {
namespace {

bool StartsWithEither(const LineText& line, int16_t count, const char* lower,
                      const char* capital) {
  LineText head = Slice(line, 1, count);
  return Equals(head, lower) || Equals(head, capital);
}

void ApplyVertexRule(LineText& line) {
  if (!StartsWithEither(line, 6, "vertex", "Vertex")) return;
  if (Locate(line, "-") == 8) {
    line = RemoveAt(line, 8, 1);
  } else {
    line = InsertAt(line, "-", 8);
  }
}

// One leading space is dropped, then the first character of the rest,
// whatever it is, moves to the end of the slot.
void CollectionStep(LineText& rest, LineText& slot) {
  if (Locate(rest, " ") == 1) rest = RemoveAt(rest, 1, 1);
  slot = Extend(slot, Slice(rest, 1, 1));
  rest = RemoveAt(rest, 1, 1);
}

// The step comes before the test, so a comma that stands first goes into
// the slot instead of ending it.
void CollectUpToComma(LineText& rest, LineText& slot) {
  do {
    CollectionStep(rest, slot);
  } while (Locate(rest, ",") != 1 && !rest.Empty());
  rest = RemoveAt(rest, 1, 1);
}

void CollectTheRest(LineText& rest, LineText& slot) {
  do {
    CollectionStep(rest, slot);
  } while (!rest.Empty());
}

LineText Rebuild(const FaceSlots& slots) {
  LineText line = "face ";
  if (!slots.slot[3].Empty()) {
    line = Extend(line, slots.slot[3]);
    line = Extend(line, ",");
  }
  line = Extend(line, slots.slot[2]);
  line = Extend(line, ",");
  line = Extend(line, slots.slot[1]);
  line = Extend(line, ",");
  return Extend(line, slots.slot[0]);
}

void ApplyFaceRule(LineText& line, FaceSlots& slots) {
  if (!StartsWithEither(line, 4, "face", "Face")) return;
  LineText rest = RemoveAt(line, 1, 5);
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
