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
  kVertex,       // a vertex, and its normal
  kTranslate,    // moves what was built so far
  kRotate,       // turns it about an axis
  kShear,        // shears it
  kFace,         // a face, by its list of vertex indices
  kCube,         // adds the corners of a box about the origin
  // The commands from here on change what a mesh builder has made in a way
  // that the lines after them depend on (ObjectMirror follows them).
  kMeshBuilder,  // begins a mesh
  kCylinder,     // adds the corners of a cylinder about the y axis
};

// The lookup's parts, kept in the header so that the lookup is made in
// line, on every line.
namespace command_word_detail {

// Up to 17 bytes as three numbers: bytes 0-7, bytes 8-15 and byte 16, the
// first of each in its lowest byte.
struct PackedWord {
  uint64_t front = 0;
  uint64_t middle = 0;
  uint8_t last = 0;
  bool operator==(const PackedWord&) const = default;
};
constexpr int kPackedBytes = 17;

// Where a word goes in the table: its length and its first byte alone tell
// the known words apart. The first byte counts with its 0x20 bit set, which
// makes a capital its small letter.
constexpr int kSlots = 64;
constexpr int Slot(int length, uint8_t first) { return (4 * length + (first | 0x20)) % kSlots; }

// Where a guess goes (GuessCommand): by a word's first and fourth bytes,
// their low five bits alone, which a letter's capital shares.
constexpr int kGuesses = 32 * 32;
constexpr int GuessAt(uint8_t first, uint8_t fourth) { return ((first & 31) << 5) | (fourth & 31); }

// A word in lower case, the bytes past it zero; which of its bytes are
// letters, as their 0x20 bit, which a capital lacks; and which bytes are
// the word's, as all their bits.
struct Entry {
  PackedWord word;
  PackedWord letters;
  PackedWord bytes;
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
  auto put = [](PackedWord& packed, int i, uint64_t byte) {
    if (i < 8) packed.front |= byte << (8 * i);
    else if (i < 16) packed.middle |= byte << (8 * (i - 8));
    else packed.last = static_cast<uint8_t>(byte);
  };
  for (int i = 0; i < entry.length; ++i) {
    uint64_t byte = static_cast<uint8_t>(word[i]);
    if (byte >= 'A' && byte <= 'Z') ACommandWordIsNotInLowerCase();
    put(entry.word, i, byte);
    put(entry.letters, i, byte >= 'a' && byte <= 'z' ? 0x20 : 0);
    put(entry.bytes, i, 0xFF);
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
  /// The command a line whose word begins with two bytes most likely names:
  /// the one command of the words that begin with them; kNone for none, or
  /// for two.
  std::array<Command, command_word_detail::kGuesses> guesses{};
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
  std::array<bool, kGuesses> shared{};
  for (const CommandWord& word : words) {
    if (MakeEntry(word.word, word.command).length < 4) continue;
    int at = GuessAt(static_cast<uint8_t>(word.word[0]), static_cast<uint8_t>(word.word[3]));
    shared[at] = shared[at] || (table.guesses[at] != Command::kNone && table.guesses[at] != word.command);
    table.guesses[at] = shared[at] ? Command::kNone : word.command;
  }
  return table;
}

/// The command that the `length` bytes at `word` name in `words`, in any
/// letter case (`Vertex`, `VERTEX`, `AddVertex`...); kNone for any other
/// word. The word is looked up once. The 17 bytes from `word` on must be
/// readable, whatever `length` is.
//
// Every word is loaded as if it were the longest and compared with the one
// entry its slot holds, in whole words: the entry's letters take the word's
// bytes there in either case (a byte with its 0x20 bit set is the small
// letter only if it was that letter or its capital), its other bytes must
// be the same, and the bytes past it are masked off. No branch on the
// length: lines of every kind come mixed, and a branch on them would
// mostly guess wrong. Made in line by force: every line looks up its word.
[[gnu::always_inline]] inline Command LookUpCommand(const CommandWords& words, const uint8_t* word, int length) {
  using namespace command_word_detail;
  const Entry& entry = words.slots[Slot(length & 63, word[0])];
  uint64_t front = (LoadWord(word) | entry.letters.front) & entry.bytes.front;
  uint64_t middle = (LoadWord(word + 8) | entry.letters.middle) & entry.bytes.middle;
  uint8_t last = (word[16] | entry.letters.last) & entry.bytes.last;
  bool found = (entry.length == length) & (front == entry.word.front) &
               (middle == entry.word.middle) & (last == entry.word.last);
  return found ? entry.command : Command::kNone;
}

/// The command that a line's word, from `word` on, most likely names, told
/// by two of its bytes (the first and the fourth) before the word's end is
/// known; kNone where they tell none. Only a guess, for a branch to be
/// taken early: LookUpCommand tells the command. The 4 bytes from `word`
/// on must be readable.
inline Command GuessCommand(const CommandWords& words, const uint8_t* word) {
  return words.guesses[command_word_detail::GuessAt(word[0], word[3])];
}

}  // namespace b3d
