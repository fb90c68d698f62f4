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
  }
  /// A Vertex or a Cube line.
  void AddVertices() { made_vertices_ = true; }
  /// Any other line of `command` but a cylinder: a mesh builder begins,
  /// vertices are made, or neither.
  void Follow(Command command) {
    bool begins = command == Command::kMeshBuilder;
    made_vertices_ = (made_vertices_ | (command == Command::kVertex) | (command == Command::kCube)) & !begins;
    turned_corners_ = begins ? 0 : turned_corners_;
  }
  /// A Cylinder line of `sides` sides (0 where it has no whole number).
  Verdict Cylinder(int sides) {
    Verdict verdict = Verdict::kKept;
    if (sides > 0 && sides % 2 == 1) verdict = made_vertices_ ? Verdict::kNotExact : Verdict::kTurned;
    if (verdict == Verdict::kTurned) turned_corners_ = 2 * sides;
    made_vertices_ = true;
    return verdict;
  }
  /// Vertices came, and no cylinder is turned: the lines until the next
  /// mesh builder change nothing here.
  bool Settled() const { return made_vertices_ && turned_corners_ == 0; }
  /// The corners of the mesh builder's turned cylinder, vertices 0 to
  /// TurnedCorners() - 1; 0 where it has none.
  int TurnedCorners() const { return turned_corners_; }

 private:
  bool made_vertices_ = false;
  int turned_corners_ = 0;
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

/// The line that turns a cylinder of `sides` sides, without a line end:
/// "Rotate 0,1,0,A" in b3d, "Rotate,0,1,0,A" in CSV; A is 180/sides with at
/// most six decimals, trailing zeros and a trailing point removed. Returns
/// its length; kLongestTurn at most.
int PutTurn(int sides, bool csv, uint8_t* out);
constexpr int kLongestTurn = 32;

}  // namespace b3d
