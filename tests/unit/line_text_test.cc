/*
 * Checks that LineText holds at most 255 bytes, keeps every byte value as given, and is sliced
 * from one-based positions without trouble at out-of-range arguments.
 */
#include "text/line_text.h"

#include <gtest/gtest.h>

#include <string>

#include "test_text.h"

namespace b3d {
namespace {

using testing::Str;
using testing::Text;

TEST(LineText, LiteralsAndBytesAreCutAt255) {
  std::string long_text(300, 'x');
  EXPECT_EQ(Text(long_text).Length(), 255);
  EXPECT_EQ(LineText(long_text.c_str()).Length(), 255);
  LineText full = Text(std::string(255, 'a'));
  EXPECT_FALSE(full.Append('b'));
  EXPECT_EQ(Str(full), std::string(255, 'a'));
}

TEST(LineText, BytesAreKeptAsTheyAre) {
  // The explicit length 5 keeps the zero byte and the three after it; from the bare literal the
  // string would end after "a".
  std::string bytes("a\0\xff\n\x1a", 5);
  EXPECT_EQ(Str(Text(bytes)), bytes);
}

struct SliceCase {
  const char* text;
  int16_t index, count;
  const char* expected;
};

TEST(LineText, SliceAtTheEdges) {
  // Index -32768 with count 3 must give "abc": a low index moves up to 1 without using up the
  // count.
  const SliceCase cases[] = {
      {"abcd", 1, 6, "abcd"},   {"abcd", 2, 2, "bc"},    {"abcd", 0, 2, "ab"},
      {"abcd", -32768, 3, "abc"}, {"abcd", 5, 1, ""},    {"abcd", 4, 1, "d"},
      {"abcd", 2, -1, ""},      {"abcd", 2, 0, ""},      {"", 1, 1, ""},
      {"abcd", 32767, 32767, ""}, {"abcd", 3, 32767, "cd"},
  };
  for (const SliceCase& c : cases) {
    EXPECT_EQ(Str(Slice(Text(c.text), c.index, c.count)), c.expected)
        << c.text << " " << c.index << " " << c.count;
  }
}

}  // namespace
}  // namespace b3d
