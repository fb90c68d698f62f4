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
  std::string bytes("a\0\xff\n\x1a", 5);
  EXPECT_EQ(Str(Text(bytes)), bytes);
  EXPECT_FALSE(Equals(Text("Face"), Text("face")));
  EXPECT_FALSE(Equals(Text("face"), Text("face ")));
  EXPECT_TRUE(Equals(Text(""), Text("")));
}

struct SliceCase {
  const char* text;
  int16_t index, count;
  const char* expected;
};

TEST(LineText, SliceAtTheEdges) {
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

TEST(LineText, LocateFindsTheFirstOccurrence) {
  EXPECT_EQ(Locate(Text("vertex -1,-2"), Text("-")), 8);
  EXPECT_EQ(Locate(Text("abcabc"), Text("ca")), 3);
  EXPECT_EQ(Locate(Text("abc"), Text("x")), 0);
  EXPECT_EQ(Locate(Text(""), Text("x")), 0);
  EXPECT_EQ(Locate(Text("abc"), Text("")), 0);
  EXPECT_EQ(Locate(Text("ab"), Text("abc")), 0);
  EXPECT_EQ(Locate(Text("abc"), Text("abc")), 1);
}

TEST(LineText, RemoveAtTheEdges) {
  const SliceCase cases[] = {
      {"abcdef", 2, 2, "adef"},  {"abcdef", 1, 1, "bcdef"}, {"abcdef", 4, 10, "abc"},
      {"abcdef", 3, 0, "abcdef"}, {"abcdef", 3, -2, "abcdef"}, {"abcdef", 7, 1, "abcdef"},
      {"", 1, 1, ""},            {"abcdef", 8, 32767, "abcdef"}, {"abcdefghi", 8, 32767, "abcdefg"},
      {"abcdef", 0, 2, "bcdef"},  // the formula: Slice(1,-1) + Slice(2,...)
  };
  for (const SliceCase& c : cases) {
    EXPECT_EQ(Str(RemoveAt(Text(c.text), c.index, c.count)), c.expected)
        << c.text << " " << c.index << " " << c.count;
  }
}

TEST(LineText, InsertAtTheEdges) {
  EXPECT_EQ(Str(InsertAt(Text("vertex"), Text("-"), 8)), "vertex-");
  EXPECT_EQ(Str(InsertAt(Text("vertex 1"), Text("-"), 8)), "vertex -1");
  EXPECT_EQ(Str(InsertAt(Text("abc"), Text("-"), 0)), "-abc");
  EXPECT_EQ(Str(InsertAt(Text("abc"), Text("-"), -32768)), "-abc");
  EXPECT_EQ(Str(InsertAt(Text("abc"), Text("-"), 32767)), "abc-");
  EXPECT_EQ(Str(InsertAt(Text(""), Text("xy"), 1)), "xy");
  std::string full(255, 'a');
  full[254] = 'z';
  LineText result = InsertAt(Text(full), Text("-"), 8);
  EXPECT_EQ(result.Length(), 255);
  EXPECT_EQ(result.At(8), '-');
  EXPECT_EQ(result.At(255), 'a');  // the last character is lost
}

TEST(LineText, ExtendAddsOnlyWhatFits) {
  EXPECT_EQ(Str(Extend(Text("ab"), Text("cd"))), "abcd");
  EXPECT_EQ(Str(Extend(Text(std::string(254, 'a')), Text("xyz"))),
            std::string(254, 'a') + "x");
  EXPECT_EQ(Str(Extend(Text(std::string(255, 'a')), Text("x"))), std::string(255, 'a'));
}

}  // namespace
}  // namespace b3d
