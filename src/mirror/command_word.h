#pragma once

#include <cstdint>

namespace b3d {

/// What a line's command word asks for, as far as a mirror in x matters.
enum class Command : uint8_t {
  kNone,         // any other word: the line stays
  kMeshBuilder,  // begins a mesh: nothing to change, but the source is an object
  kVertex,       // x and the normal's x: arguments 1 and 4
  kTranslate,    // the shift along x: argument 1
  kRotate,       // the axis' y and z: arguments 2 and 3
  kShear,        // the direction's x and the shear vector's x: arguments 1 and 4
  kFace,         // the index list
};

/// The longest command word known.
constexpr int kLongestCommandWord = 17;

/// The command that the `length` bytes at `word` name, in any letter case
/// and in either format's spelling (`Vertex` and `AddVertex`, `Face2` and
/// `AddFace2`, `[MeshBuilder]` and `CreateMeshBuilder`...). The word is
/// lower-cased once and looked up once. The 24 bytes from `word` on must be
/// readable, whatever `length` is.
Command LookUpCommand(const uint8_t* word, int length);

}  // namespace b3d
