#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "text/byte_words.h"

namespace b3d {

/// What a line's command word names, as far as a mirror in x matters;
/// what the mirror does to each is in the format's rules (format_rules.h).
enum class Command : uint8_t {
  kNone,         // any other word
  kMeshBuilder,  // begins a mesh
  kVertex,       // a vertex, and its normal
  kTranslate,    // moves what was built so far
  kRotate,       // turns it about an axis
  kShear,        // shears it
  kFace,         // a face, by its list of vertex indices
};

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
constexpr int kPackedBytes = 17;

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

// Not constexpr, and never defined: a table that reaches one of these while
// it is made at compile time does not compile.
void ACommandWordIsLongerThanItsSlot();
void ACommandWordIsNotInLowerCase();
void TwoCommandWordsShareASlot();

constexpr Entry MakeEntry(const char* word, Command command) {
  Entry entry;
  entry.command = command;
  while (word[entry.length] != '\0') ++entry.length;
  if (entry.length > kPackedBytes) ACommandWordIsLongerThanItsSlot();
  for (int i = 0; i < entry.length; ++i) {
    uint64_t byte = static_cast<uint8_t>(word[i]);
    if (byte >= 'A' && byte <= 'Z') ACommandWordIsNotInLowerCase();
    if (i < 8) entry.word.front |= byte << (8 * i);
    else if (i < 16) entry.word.middle |= byte << (8 * (i - 8));
    else entry.word.last = static_cast<uint8_t>(byte);
  }
  return entry;
}

}  // namespace command_word_detail

/// The longest command word that a table can hold.
constexpr int kLongestCommandWord = command_word_detail::kPackedBytes;

/// A command word, in lower case, and the command it names.
struct CommandWord {
  const char* word;
  Command command;
};

/// A format's command words, laid out for LookUpCommand: each in a slot of
/// its own, found by its length and first byte.
struct CommandWords {
  std::array<command_word_detail::Entry, command_word_detail::kSlots> slots{};
};

/// The table of `words`. Made at compile time, it does not compile when a
/// word is longer than kLongestCommandWord, has a capital, or shares its
/// slot with another.
template <size_t count>
constexpr CommandWords MakeCommandWords(const CommandWord (&words)[count]) {
  using namespace command_word_detail;
  CommandWords table;
  for (const CommandWord& word : words) {
    Entry entry = MakeEntry(word.word, word.command);
    Entry& slot = table.slots[Slot(entry.length, static_cast<uint8_t>(entry.word.front))];
    if (slot.length != 0) TwoCommandWordsShareASlot();
    slot = entry;
  }
  return table;
}

/// The command that the `length` bytes at `word` name in `words`, in any
/// letter case (`Vertex`, `VERTEX`, `AddVertex`...); kNone for any other
/// word. The word is lower-cased once and looked up once. The 24 bytes from
/// `word` on must be readable, whatever `length` is.
//
// Every word is loaded as if it were the longest, the bytes past it masked
// off, and compared with the one entry its slot holds, without a branch on
// its length: lines of every kind come mixed, and a branch on them would
// mostly guess wrong.
inline Command LookUpCommand(const CommandWords& words, const uint8_t* word, int length) {
  using namespace command_word_detail;
  PackedWord packed;
  packed.front = LowerCase(Front(LoadWord(word), length));
  packed.middle = LowerCase(Front(LoadWord(word + 8), length - 8));
  packed.last = static_cast<uint8_t>(length > 16 ? LowerCase(word[16]) : 0);
  const Entry& entry = words.slots[Slot(length & 63, static_cast<uint8_t>(packed.front))];
  bool found = (entry.length == length) & (entry.word.front == packed.front) &
               (entry.word.middle == packed.middle) & (entry.word.last == packed.last);
  return found ? entry.command : Command::kNone;
}

}  // namespace b3d
