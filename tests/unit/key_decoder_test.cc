/*
 * Checks how single bytes from a terminal turn into key numbers, with escape sequences and Alt
 * combinations collapsing into one key without a code. Decode drives a fresh KeyDecoder for every
 * case, byte by byte, and ends a sequence still open after the last byte. The tables then compare
 * the whole list of keys, so a lost, doubled or split key shows up as well as a wrong one.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../alt_keys.h"

namespace b3d {
namespace {

// Feeds all bytes as one read, then its end; the keys that came out.
std::vector<int> Decode(const std::string& bytes, uint8_t erase = 127, bool sequences = true) {
  KeyDecoder decoder(erase, sequences);
  std::vector<int> keys;
  for (size_t i = 0; i < bytes.size();) {
    bool again = false;
    int key = decoder.Feed(static_cast<uint8_t>(bytes[i]), again);
    // A byte that cuts a sequence short yields the sequence's key and is then offered again as a
    // key of its own. In "\x1b[1\rz" the CR first gives kKeyWithoutCode with again set, so i
    // stays; the second Feed gives 13.
    if (!again) ++i;
    if (key != kNoKey) keys.push_back(key);
  }
  // An open sequence has no byte left to finish it, so EndOfKey settles it: 27 for a lone Esc,
  // kKeyWithoutCode for "\x1b[12".
  if (decoder.InSequence()) keys.push_back(decoder.EndOfKey());
  EXPECT_FALSE(decoder.InSequence());
  return keys;
}

struct KeyCase {
  const char* what;
  std::string bytes;
  std::vector<int> keys;
};

TEST(KeyDecoder, BytesBecomeKeys) {
  const int none = kKeyWithoutCode;
  const KeyCase cases[] = {
      {"letters", "ab", {'a', 'b'}},
      {"erase key is Backspace", "\x7f", {8}},
      {"Ctrl-H is Backspace too", "\x08", {8}},
      {"Enter", "\r", {13}},
      {"control codes pass", "\x01\x04\x06\x13\x1a\x11\t", {1, 4, 6, 19, 26, 17, 9}},
      {"8-bit bytes are characters", "\xe4\xff\x80", {0xe4, 0xff, 0x80}},
      {"lone Esc", "\x1b", {27}},
      {"Alt+Enter", "\x1b\r", {none}},
      {"Alt+Tab", "\x1b\t", {none}},
      {"Alt+Ctrl-D", "\x1b\x04", {none}},
      {"cursor up", "\x1b[A", {none}},
      {"Delete", "\x1b[3~", {none}},
      {"F5", "\x1b[15~", {none}},
      {"SS3 F1", "\x1bOP", {none}},
      {"Linux console F1", "\x1b[[A", {none}},
      {"keys after a sequence", "\x1b[Dab", {none, 'a', 'b'}},
      {"a control byte cuts a sequence", "\x1b[1\rz", {none, 13, 'z'}},
      {"a sequence cut at the end of the read", "\x1b[12", {none}},
      {"an SS3 cut at the end of the read", "\x1bO", {none}},
      {"SS3 and a byte that cannot end it", "\x1bO\x7f" "a", {none, 8, 'a'}},
      {"CSI and a byte that cannot end it", "\x1b[\xc3\xa4", {none, 0xc3, 0xa4}},
      {"a report sequence is a key like any other", "\x1b[5;10R", {none}},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.what;
}

// Alt arrives as an ESC in front of its key, and modifiers as parameters
// of a sequence: each is one key without a code, taken whole.
TEST(KeyDecoder, AltAndModifiedKeysAreTakenWhole) {
  static_assert(testing::kAltKeyNone == kKeyWithoutCode);
  for (const testing::AltKeyCase& c : testing::AltKeyCases()) {
    EXPECT_EQ(Decode(c.bytes), c.keys) << c.what;
    // The added Enter must come out as 13, which shows that the sequence before it left nothing
    // open to swallow it.
    std::vector<int> then_enter = c.keys;
    then_enter.push_back(13);
    EXPECT_EQ(Decode(c.bytes + "\r"), then_enter) << c.what << ", then Enter";
  }
}

TEST(KeyDecoder, AltWithTheEraseKeyWhateverItIs) {
  EXPECT_EQ(Decode("\x1b\x08", 8), (std::vector<int>{kKeyWithoutCode}));
  EXPECT_EQ(Decode("\x1b\x08"), (std::vector<int>{kKeyWithoutCode}));
  EXPECT_EQ(Decode("\x1b\x7f", 8), (std::vector<int>{kKeyWithoutCode}));
}

// Keys that come as events: each Esc is one at once, and what follows it
// is a key of its own.
TEST(KeyDecoder, WithoutSequencesEscIsEscAtOnce) {
  const KeyCase cases[] = {
      {"a lone Esc", "\x1b", {27}},
      {"Esc then a letter", "\x1bx", {27, 'x'}},
      {"Esc then [ and a letter", "\x1b[A", {27, '[', 'A'}},
      {"Esc then O", "\x1bOP", {27, 'O', 'P'}},
      {"Esc then Esc", "\x1b\x1b", {27, 27}},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(Decode(c.bytes, 8, false), c.keys) << c.what;
  // Decode would hide a late Esc, since it also collects the key from EndOfKey; feeding by hand
  // shows that 27 comes from Feed itself.
  KeyDecoder decoder(8, false);
  bool again = false;
  EXPECT_EQ(decoder.Feed(27, again), 27) << "no time-out is waited for";
  EXPECT_FALSE(decoder.InSequence());
}

TEST(KeyDecoder, Code127IsACharacterWhenTheEraseKeyIsCtrlH) {
  EXPECT_EQ(Decode("\x7f\x08", 8), (std::vector<int>{127, 8}));
}

}  // namespace
}  // namespace b3d
