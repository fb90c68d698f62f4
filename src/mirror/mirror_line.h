#pragma once

#include "text/line_text.h"

namespace b3d {

/// Working storage of one MirrorLine call: the first, second and third index
/// of a face line, and whatever follows the third. Empty on entry.
struct FaceSlots {
  LineText slot[4];
  void Empty() {
    for (LineText& s : slot) s.Clear();
  }
};

/// Rewrites one b3d line in place: a vertex line gets the minus sign at
/// position 8 toggled, a face line gets its index list reversed. Every other
/// line stays as it is. Does no input or output and cannot fail.
void MirrorLine(LineText& line, FaceSlots& slots);

}  // namespace b3d
