#include "mirror/command_word.h"

#include <array>

#include "text/byte_words.h"

namespace b3d {
namespace {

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

// The first `count` (0 to 8) bytes of `word`.
constexpr uint64_t Front(uint64_t word, int count) {
  return count >= 8 ? word : word & ((uint64_t{1} << (8 * count)) - 1);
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

constexpr Entry kWords[] = {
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

constexpr std::array<Entry, kSlots> kTable = MakeTable();

constexpr bool EveryWordHasASlotOfItsOwn() {
  for (const Entry& entry : kWords) {
    const Entry& found = kTable[Slot(entry.length, static_cast<uint8_t>(entry.word.front))];
    if (found.word != entry.word || found.length != entry.length) return false;
  }
  return true;
}
static_assert(EveryWordHasASlotOfItsOwn());

}  // namespace

Command LookUpCommand(const uint8_t* word, int length) {
  if (length < 4 || length > kLongestCommandWord) return Command::kNone;
  PackedWord packed;
  packed.front = LowerCase(Front(LoadWord(word), length));
  if (length > 8) packed.middle = LowerCase(Front(LoadWord(word + 8), length - 8));
  if (length > 16) packed.last = static_cast<uint8_t>(LowerCase(word[16]));
  const Entry& entry = kTable[Slot(length, static_cast<uint8_t>(packed.front))];
  return entry.length == length && entry.word == packed ? entry.command : Command::kNone;
}

}  // namespace b3d
