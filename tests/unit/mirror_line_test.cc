#include "mirror/mirror_line.h"

#include <gtest/gtest.h>

#include <string>

#include "test_text.h"

namespace b3d {
namespace {

using testing::Str;
using testing::Text;

std::string Mirrored(const std::string& line) {
  LineText text = Text(line);
  FaceSlots slots;
  slots.Empty();
  MirrorLine(text, slots);
  return Str(text);
}

struct LineCase {
  const char* read;
  const char* written;
};

TEST(MirrorLine, LinesAsReadAndAsWritten) {
  const LineCase cases[] = {
      {"vertex 1,2,3", "vertex -1,2,3"},
      {"vertex -1,2,3", "vertex 1,2,3"},
      {"Vertex 1,-2,3", "Vertex -1,-2,3"},
      {"vertex -1,-2,3", "vertex 1,-2,3"},
      {"vertex 0,0,0", "vertex -0,0,0"},
      {"vertex  1", "vertex - 1"},
      {"vertex  -1", "vertex - -1"},
      {"vertex-1,2,3", "vertex--1,2,3"},
      {"vertex1,2,3", "vertex1-,2,3"},
      {"vertex", "vertex-"},
      {"vertex ", "vertex -"},
      {"vertex -", "vertex "},
      {"VERTEX 1,2,3", "VERTEX 1,2,3"},
      {" vertex 1,2,3", " vertex 1,2,3"},
      {"verte", "verte"},
      {"face 1,2,3", "face 3,2,1"},
      {"Face 1,2,3,4", "face 4,3,2,1"},
      {"face 10,20,30", "face 30,20,10"},
      {"face 1,2,3,4,5", "face 4,5,3,2,1"},
      {"face 1,2,3,4,5,6", "face 4,5,6,3,2,1"},
      {"face 1, 2, 3, 4", "face 4,3,2,1"},
      {"face 1,  2,3", "face 3, 2,1"},
      {"face  1,2,3", "face 3,2,1"},
      {"face   1,2,3", "face 3,2, 1"},
      {"face 1,2,3 ", "face 3,2,1"},
      {"face 1,2,3  ", "face 3 ,2,1"},
      {"face 1 ,2,3,4", "face 4,3,1,2"},
      {"face 1,2,3,4 5", "face 45,3,2,1"},
      {"face 1,,3,4", "face 4,,3,1"},
      {"face 1,2,3,", "face 3,2,1"},
      {"face 1,2,3,4,", "face 4,,3,2,1"},
      {"facet 1,2,3", "face 3,2,1"},
      {"face1,2,3", "face ,3,,2"},
      {"face 1,2", "face ,2,1"},
      {"face 1", "face ,,1"},
      {"face", "face ,,"},
      {"face ", "face ,,"},
      {"face 1 2 3", "face ,,123"},
      {"FACE 1,2,3", "FACE 1,2,3"},
      {"  face 1,2,3", "  face 1,2,3"},
      {"fac", "fac"},
      {"", ""},
      {"# comment 1,2,3", "# comment 1,2,3"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(Mirrored(c.read), c.written) << "line read: «" << c.read << "»";
  }
}

TEST(MirrorLine, OtherLinesPassByteForByte) {
  std::string odd("\x01\xff\x1a\nxyz\0end", 11);
  EXPECT_EQ(Mirrored(odd), odd);
}

TEST(MirrorLine, VertexLinesOf255Characters) {
  std::string plus = "vertex 1," + std::string(246, '7');
  ASSERT_EQ(plus.size(), 255u);
  std::string written = Mirrored(plus);
  EXPECT_EQ(written, "vertex -1," + std::string(245, '7'));

  std::string minus = "vertex -1," + std::string(245, '7');
  ASSERT_EQ(minus.size(), 255u);
  EXPECT_EQ(Mirrored(minus), "vertex 1," + std::string(245, '7'));
}

TEST(MirrorLine, FaceLinesOf255CharactersLoseTheirEnd) {
  std::string twos = "face 1," + std::string(248, '2');
  ASSERT_EQ(twos.size(), 255u);
  EXPECT_EQ(Mirrored(twos), "face ," + std::string(248, '2') + ",");

  std::string ones = "face " + std::string(250, '1');
  EXPECT_EQ(Mirrored(ones), "face ,," + std::string(248, '1'));
}

// The face rule step by step as it is written down, every change to the
// rest made with the text operations: the reference the rule must match.
std::string FaceRuleByTheLetter(const std::string& input) {
  LineText line = Text(input);
  if (!Equals(Slice(line, 1, 4), "face") && !Equals(Slice(line, 1, 4), "Face")) return input;
  LineText rest = RemoveAt(line, 1, 5);
  LineText slot[4];
  auto step = [&](LineText& s) {
    if (Locate(rest, " ") == 1) rest = RemoveAt(rest, 1, 1);
    s = Extend(s, Slice(rest, 1, 1));
    rest = RemoveAt(rest, 1, 1);
  };
  for (int i = 0; i < 3; ++i) {
    do step(slot[i]);
    while (Locate(rest, ",") != 1 && rest.Length() != 0);
    rest = RemoveAt(rest, 1, 1);
  }
  do step(slot[3]);
  while (rest.Length() != 0);
  LineText out = "face ";
  if (slot[3].Length() != 0) out = Extend(Extend(out, slot[3]), ",");
  out = Extend(Extend(Extend(Extend(Extend(out, slot[2]), ","), slot[1]), ","), slot[0]);
  return Str(out);
}

TEST(MirrorLine, TheFaceRuleMatchesItsStepByStepForm) {
  const char alphabet[] = " ,  ,,1234x-\t";
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  const char* heads[] = {"face", "Face", "face ", "facet", "face  ", "Face,"};
  for (int i = 0; i < 20000; ++i) {
    std::string line = heads[next() % 6];
    size_t length = next() % (i % 10 == 0 ? 300 : 30);
    for (size_t k = 0; k < length; ++k) line += alphabet[next() % (sizeof alphabet - 1)];
    line = line.substr(0, 255);
    ASSERT_EQ(Mirrored(line), FaceRuleByTheLetter(line)) << "line read: «" << line << "»";
  }
}

TEST(MirrorLine, MirroringTwiceGivesTheVertexLineBack) {
  for (const char* line : {"vertex 1,2,3", "vertex -4.5,6,7", "Vertex 0,0,-1"}) {
    EXPECT_EQ(Mirrored(Mirrored(line)), line);
  }
}

}  // namespace
}  // namespace b3d
