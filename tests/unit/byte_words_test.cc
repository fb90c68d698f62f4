#include "text/byte_words.h"

#include <gtest/gtest.h>

#include <vector>

namespace b3d {
namespace {

// Every start and end in a buffer of random bytes drawn from a few values,
// against a byte-by-byte search: the word steps, the tails and the
// overlapping last loads all meet every offset.
TEST(ByteWords, SearchesMatchAByteByByteLook) {
  const uint8_t alphabet[] = {',', ';', '\r', '\n', 26, 'x', '1', ' ', 0x80, 0xff, 0};
  uint32_t seed = 99;
  std::vector<uint8_t> bytes(80 + 16);  // 16 past the last end, for the padded search
  for (int round = 0; round < 40; ++round) {
    for (uint8_t& b : bytes) {
      seed = seed * 1103515245u + 12345u;
      b = alphabet[(seed >> 16) % (round % 4 == 0 ? 11 : 6 + round % 5)];
    }
    const uint8_t* base = bytes.data();
    for (int from = 0; from <= 40; ++from) {
      for (int to = from; to <= 80; ++to) {
        const uint8_t* stop = base + from;
        while (stop < base + to && *stop != '\r' && *stop != '\n' && *stop != 26) ++stop;
        ASSERT_EQ(FindAnyOf(base + from, base + to, '\r', '\n', 26, base), stop) << from << " " << to;
        ASSERT_EQ(FindAnyOf(base + from, base + to, '\r', '\n', 26, base + from), stop) << from << " " << to;
        ASSERT_EQ(FindAnyOfPadded(base + from, base + to, '\r', '\n', 26), stop) << from << " " << to;
        for (int count = 1; count <= 4; ++count) {
          const uint8_t* after = nullptr;
          int seen = 0;
          for (const uint8_t* at = base + from; at < base + to && *at != ';'; ++at) {
            if (*at == ',' && ++seen == count) {
              after = at + 1;
              break;
            }
          }
          ASSERT_EQ(AfterNth(base + from, base + to, count, ',', ';', base), after)
              << from << " " << to << " " << count;
        }
      }
    }
  }
}

// The mask of 64 bytes from every offset, for classes of one, two and three
// values, against a look at each byte.
TEST(ByteWords, TheMaskOf64BytesMarksEachByteOfTheClass) {
  const uint8_t alphabet[] = {',', ';', '\r', '\n', 26, 'x', ' ', '\t', 0x80, 0xff, 0, 0x2c + 0x80};
  uint32_t seed = 7;
  std::vector<uint8_t> bytes(64 + 40);
  for (uint8_t& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = alphabet[(seed >> 16) % sizeof alphabet];
  }
  const uint8_t classes[][3] = {{',', ',', ','}, {' ', '\t', '\t'}, {'\r', '\n', 26}, {0, 0xff, ';'}};
  for (const uint8_t* c : classes) {
    for (int from = 0; from < 40; ++from) {
      uint64_t expected = 0;
      for (int i = 0; i < 64; ++i) {
        uint8_t b = bytes[static_cast<size_t>(from + i)];
        if (b == c[0] || b == c[1] || b == c[2]) expected |= uint64_t{1} << i;
      }
      ASSERT_EQ(BytesAmong(bytes.data() + from, c[0], c[1], c[2]), expected) << from;
    }
  }
}

// The masks below and from a place, counted bit by bit, for every place a
// line's masks ask for: inside the 64 bytes, at their end and past it.
TEST(ByteWords, MasksBelowAndFromEveryPlace) {
  for (int i = 0; i <= 200; ++i) {
    uint64_t below = 0;
    for (int bit = 0; bit < 64 && bit < i; ++bit) below |= uint64_t{1} << bit;
    ASSERT_EQ(Below(i), below) << i;
    ASSERT_EQ(From(i), ~below) << i;
  }
}

TEST(ByteWords, CopiesEveryLength) {
  uint8_t from[300], to[300];
  for (int i = 0; i < 300; ++i) from[i] = static_cast<uint8_t>(i * 7);
  for (int count = 0; count <= 255; ++count) {
    std::fill(std::begin(to), std::end(to), 0xee);
    CopyBytes(to + 1, from + 3, count);
    EXPECT_EQ(to[0], 0xee);
    EXPECT_EQ(std::memcmp(to + 1, from + 3, static_cast<size_t>(count)), 0) << count;
    EXPECT_EQ(to[count + 1], 0xee) << count;
  }
}

}  // namespace
}  // namespace b3d
