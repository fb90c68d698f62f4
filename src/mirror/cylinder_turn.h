#pragma once

#include <cstdint>

#include "mirror/command_word.h"

namespace b3d {

/// A cylinder of an odd number of sides does not mirror onto itself: the
/// builder puts its corners at fixed angles, 2πi/n, and their mirror images
/// at π - 2πi/n are the same cylinder turned about the y axis by half a
/// side, 180/n degrees. Where the cylinder is the first geometry of its
/// mesh builder, a Rotate about y right after it turns it so: nothing else
/// has been made that the turn would move. CylinderTurns follows a mesh
/// builder's lines for this; the rules tell it what each line is.
class CylinderTurns {
 public:
  enum class Verdict : uint8_t {
    kKept,      // even, or no whole number of sides: it mirrors onto itself
    kTurned,    // a turn follows it
    kNotExact,  // odd, after other vertices: kept as it is, not truly mirrored
  };

  void Begin() { NewMeshBuilder(); }
  void NewMeshBuilder() {
    made_vertices_ = false;
    turned_corners_ = 0;
    swapped_corners_ = 0;
  }
  /// A Vertex or a Cube line.
  void AddVertices() { made_vertices_ = true; }
  /// Any other line of `command` but a cylinder: a mesh builder begins,
  /// vertices are made, or neither.
  void Follow(Command command) {
    bool begins = command == Command::kMeshBuilder;
    if (command == Command::kCube && !made_vertices_) SwapCorners(8, 0);
    made_vertices_ = (made_vertices_ | (command == Command::kVertex) | (command == Command::kCube)) & !begins;
    turned_corners_ = begins ? 0 : turned_corners_;
    swapped_corners_ = begins ? 0 : swapped_corners_;
  }
  /// A Cylinder line of `sides` sides (0 where it has no whole number).
  Verdict Cylinder(int sides) {
    Verdict verdict = Verdict::kKept;
    if (sides > 0 && sides % 2 == 1) verdict = made_vertices_ ? Verdict::kNotExact : Verdict::kTurned;
    if (verdict == Verdict::kTurned) turned_corners_ = 2 * sides;
    if (sides > 0 && sides % 2 == 0 && !made_vertices_) SwapCorners(2 * sides, sides);
    made_vertices_ = true;
    return verdict;
  }
  /// Vertices came, and no cylinder is turned: the lines until the next
  /// mesh builder change nothing here.
  bool Settled() const { return made_vertices_ && turned_corners_ == 0 && swapped_corners_ == 0; }
  /// The corners of the mesh builder's turned cylinder, vertices 0 to
  /// TurnedCorners() - 1; 0 where it has none.
  int TurnedCorners() const { return turned_corners_; }
  /// A cube or an even cylinder that is its mesh builder's first geometry
  /// mirrors onto itself, but each corner onto another one: (x, y, z) is
  /// where (-x, y, z) was. So a later line that names one of its corners,
  /// vertices 0 to SwappedCorners() - 1, names the corner's mirror image
  /// instead; 0 where there is none.
  int SwappedCorners() const { return swapped_corners_; }
  /// The corner that is the mirror image of corner `index`, below
  /// SwappedCorners(): a cube's 0-3 and 4-7 swap ends (0 and 3, 1 and 2),
  /// and an even cylinder's corners at angle 2πi/n go to π - 2πi/n, the
  /// top one and the bottom one alike.
  int MirrorCorner(int index) const {
    if (swapped_sides_ == 0) return index ^ 3;
    int i = index / 2, mirrored = (swapped_sides_ / 2 + swapped_sides_ - i) % swapped_sides_;
    return 2 * mirrored + index % 2;
  }

 private:
  void SwapCorners(int corners, int sides) {
    swapped_corners_ = corners;
    swapped_sides_ = sides;
  }

  bool made_vertices_ = false;
  int turned_corners_ = 0;
  int swapped_corners_ = 0;
  int swapped_sides_ = 0;  // of the cylinder; 0 for a cube
};

/// The side count of a Cylinder line whose arguments are the bytes
/// [at, end) of `line`: its first argument as a whole number (a fraction of
/// zeros allowed), 0 where it is none.
int CylinderSides(const uint8_t* line, int at, int end);
/// Whether one of the comma-separated indices in bytes [at, end) names a
/// vertex below `count`; a blank index is vertex 0, one that is no number
/// names none.
bool NamesVertexBelow(const uint8_t* line, int at, int end, int count);
/// The same for the first argument alone (texture coordinates' vertex).
bool FirstNamesVertexBelow(const uint8_t* line, int at, int end, int count);

/// The comma-separated indices in bytes [at, end) of `line`, the first one
/// alone where `first_only`, written to `out` with each that names a
/// swapped corner replaced by its mirror corner (CylinderTurns::MirrorCorner):
/// a whole number of digits, or a blank index that the reader takes as
/// vertex 0. Blanks and every other index stay. Returns the bytes written;
/// -1 once they are more than `most`, when up to 12 bytes more than the
/// list's (its last index's digits and a comma) may have been written.
int PutMirrorCorners(const uint8_t* line, int at, int end, bool first_only,
                     const CylinderTurns& turns, int most, uint8_t* out);

/// The line that turns a cylinder of `sides` sides, without a line end:
/// "Rotate 0,1,0,A" in b3d, "Rotate,0,1,0,A" in CSV; A is 180/sides with at
/// most six decimals, trailing zeros and a trailing point removed. Returns
/// its length; kLongestTurn at most.
int PutTurn(int sides, bool csv, uint8_t* out);
constexpr int kLongestTurn = 32;

}  // namespace b3d
