#pragma once

#include <array>
#include <cstdint>

#include "text/byte_words.h"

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

// The lookup's parts, kept in the header so that the lookup is made in
// line, on every line.
namespace command_word_detail {

// A word of up to 17 bytes as three numbers: bytes 0-7, bytes 8-15 and
// byte 16, each byte in lower case and the bytes past the word zero.
struct PackedWord {
  uint64_t front = 0;
  uint64_t middle = 0;
  uint8_t last = 0;
  bool operator==(const PackedWord&) const = default;
};

// Each ASCII capital of `word` gets its 0x20 bit; every other byte, those
// from 128 on too, stays. Done for eight bytes at once, without carries
// from one byte to the next.
constexpr uint64_t LowerCase(uint64_t word) {
  uint64_t seven_bits = word & 0x7f7f7f7f7f7f7f7fu;
  uint64_t from_a = seven_bits + (0x80 - 'A') * kEveryByte;  // high bit: at least 'A'
  uint64_t past_z = seven_bits + (0x80 - 'Z' - 1) * kEveryByte;  // high bit: past 'Z'
  uint64_t capitals = from_a & ~past_z & ~word & 0x8080808080808080u;
  return word | (capitals >> 2);
}

// The first `count` bytes of `word`: none for 0 or less, all for 8 or more.
constexpr uint64_t Front(uint64_t word, int count) {
  int bits = count <= 0 ? 0 : count >= 8 ? 64 : 8 * count;
  return bits == 64 ? word : word & ((uint64_t{1} << bits) - 1);
}

// Where a word goes in the table: its length and its first byte alone tell
// the known words apart.
constexpr int kSlots = 32;
constexpr int Slot(int length, uint8_t first) { return (2 * length + first) % kSlots; }

struct Entry {
  PackedWord word;
  int length = 0;
  Command command = Command::kNone;
};

constexpr Entry MakeEntry(const char* word, Command command) {
  Entry entry;
  entry.command = command;
  while (word[entry.length] != '\0') ++entry.length;
  for (int i = 0; i < entry.length; ++i) {
    uint64_t byte = static_cast<uint8_t>(word[i]);
    if (i < 8) entry.word.front |= byte << (8 * i);
    else if (i < 16) entry.word.middle |= byte << (8 * (i - 8));
    else entry.word.last = static_cast<uint8_t>(byte);
  }
  return entry;
}

inline constexpr Entry kWords[] = {
    MakeEntry("[meshbuilder]", Command::kMeshBuilder),
    MakeEntry("createmeshbuilder", Command::kMeshBuilder),
    MakeEntry("vertex", Command::kVertex),
    MakeEntry("addvertex", Command::kVertex),
    MakeEntry("translate", Command::kTranslate),
    MakeEntry("translateall", Command::kTranslate),
    MakeEntry("rotate", Command::kRotate),
    MakeEntry("rotateall", Command::kRotate),
    MakeEntry("shear", Command::kShear),
    MakeEntry("shearall", Command::kShear),
    MakeEntry("face", Command::kFace),
    MakeEntry("face2", Command::kFace),
    MakeEntry("addface", Command::kFace),
    MakeEntry("addface2", Command::kFace),
};

constexpr std::array<Entry, kSlots> MakeTable() {
  std::array<Entry, kSlots> table{};
  for (const Entry& entry : kWords) {
    table[Slot(entry.length, static_cast<uint8_t>(entry.word.front))] = entry;
  }
  return table;
}

inline constexpr std::array<Entry, kSlots> kTable = MakeTable();

constexpr bool EveryWordHasASlotOfItsOwn() {
  for (const Entry& entry : kWords) {
    const Entry& found = kTable[Slot(entry.length, static_cast<uint8_t>(entry.word.front))];
    if (found.word != entry.word || found.length != entry.length) return false;
  }
  return true;
}
static_assert(EveryWordHasASlotOfItsOwn());

}  // namespace command_word_detail

/// The command that the `length` bytes at `word` name, in any letter case
/// and in either format's spelling (`Vertex` and `AddVertex`, `Face2` and
/// `AddFace2`, `[MeshBuilder]` and `CreateMeshBuilder`...). The word is
/// lower-cased once and looked up once. The 24 bytes from `word` on must be
/// readable, whatever `length` is.
//
// Every word is loaded as if it were the longest, the bytes past it masked
// off, and compared with the one entry its slot holds, without a branch on
// its length: lines of every kind come mixed, and a branch on them would
// mostly guess wrong.
inline Command LookUpCommand(const uint8_t* word, int length) {
  using namespace command_word_detail;
  PackedWord packed;
  packed.front = LowerCase(Front(LoadWord(word), length));
  packed.middle = LowerCase(Front(LoadWord(word + 8), length - 8));
  packed.last = static_cast<uint8_t>(length > 16 ? LowerCase(word[16]) : 0);
  const Entry& entry = kTable[Slot(length & 63, static_cast<uint8_t>(packed.front))];
  bool found = (entry.length == length) & (entry.word.front == packed.front) &
               (entry.word.middle == packed.middle) & (entry.word.last == packed.last);
  return found ? entry.command : Command::kNone;
}

}  // namespace b3d
