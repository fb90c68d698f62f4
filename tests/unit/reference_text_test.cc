// The reference model's text operations, at their edges: the model is only
// as good as they are.
#include "reference_text.h"

#include <gtest/gtest.h>

#include <string>

#include "test_text.h"

namespace b3d {
namespace {

using testing::Str;
using testing::Text;

struct EdgeCase {
  const char* text;
  int16_t index, count;
  const char* expected;
};

TEST(ReferenceText, EqualsComparesEveryByte) {
  EXPECT_FALSE(Equals(Text("Face"), Text("face")));
  EXPECT_FALSE(Equals(Text("face"), Text("face ")));
  EXPECT_TRUE(Equals(Text(""), Text("")));
}

// Positions count from 1, which leaves 0 free to mean that nothing was found.
TEST(ReferenceText, LocateFindsTheFirstOccurrence) {
  EXPECT_EQ(Locate(Text("vertex -1,-2"), Text("-")), 8);
  EXPECT_EQ(Locate(Text("abcabc"), Text("ca")), 3);
  EXPECT_EQ(Locate(Text("abc"), Text("x")), 0);
  EXPECT_EQ(Locate(Text(""), Text("x")), 0);
  EXPECT_EQ(Locate(Text("abc"), Text("")), 0);
  EXPECT_EQ(Locate(Text("ab"), Text("abc")), 0);
  EXPECT_EQ(Locate(Text("abc"), Text("abc")), 1);
}

TEST(ReferenceText, RemoveAtTheEdges) {
  // A removal stops at the text's end: index 4 with count 10 leaves abc. With index 8 and count
  // 32767 the sum, 32775, does not fit in 16 bits and would wrap to a negative position if it were
  // not taken in int. Index 0 with count 2 removes one character, since position 0 holds none.
  const EdgeCase cases[] = {
      {"abcdef", 2, 2, "adef"},  {"abcdef", 1, 1, "bcdef"}, {"abcdef", 4, 10, "abc"},
      {"abcdef", 3, 0, "abcdef"}, {"abcdef", 3, -2, "abcdef"}, {"abcdef", 7, 1, "abcdef"},
      {"", 1, 1, ""},            {"abcdef", 8, 32767, "abcdef"}, {"abcdefghi", 8, 32767, "abcdefg"},
      {"abcdef", 0, 2, "bcdef"},  // the formula: Slice(1,-1) + Slice(2,...)
  };
  for (const EdgeCase& c : cases) {
    EXPECT_EQ(Str(RemoveAt(Text(c.text), c.index, c.count)), c.expected)
        << c.text << " " << c.index << " " << c.count;
  }
}

TEST(ReferenceText, InsertAtTheEdges) {
  // Index 8 lies beyond vertex, so the front is cut to its length of 6 and the piece is appended
  // without filling the gap.
  EXPECT_EQ(Str(InsertAt(Text("vertex"), Text("-"), 8)), "vertex-");
  EXPECT_EQ(Str(InsertAt(Text("vertex 1"), Text("-"), 8)), "vertex -1");
  EXPECT_EQ(Str(InsertAt(Text("abc"), Text("-"), 0)), "-abc");
  EXPECT_EQ(Str(InsertAt(Text("abc"), Text("-"), -32768)), "-abc");
  EXPECT_EQ(Str(InsertAt(Text("abc"), Text("-"), 32767)), "abc-");
  EXPECT_EQ(Str(InsertAt(Text(""), Text("xy"), 1)), "xy");
  std::string full(255, 'a');
  // The z marks the last place, so that the check of character 255 can tell that it was pushed out
  // and the a before it moved up.
  full[254] = 'z';
  LineText result = InsertAt(Text(full), Text("-"), 8);
  EXPECT_EQ(result.Length(), 255);
  EXPECT_EQ(result.At(8), '-');
  EXPECT_EQ(result.At(255), 'a');  // the last character is lost
}

TEST(ReferenceText, ExtendAddsOnlyWhatFits) {
  EXPECT_EQ(Str(Extend(Text("ab"), Text("cd"))), "abcd");
  EXPECT_EQ(Str(Extend(Text(std::string(254, 'a')), Text("xyz"))),
            std::string(254, 'a') + "x");
  EXPECT_EQ(Str(Extend(Text(std::string(255, 'a')), Text("x"))), std::string(255, 'a'));
}

}  // namespace
}  // namespace b3d
