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

/// Rewrites one b3d line in place, as a mirror in x changes it: a vertex
/// line gets the sign of its x and of its normal's x toggled, a face line
/// gets its index list reversed, Translate, Rotate and Shear get the signs
/// that depend on x toggled. A comment (from the first ';') stays as it is,
/// and every other line too. Does no input or output and cannot fail.
void MirrorLine(LineText& line, FaceSlots& slots);

}  // namespace b3d
