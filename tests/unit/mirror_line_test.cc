#include "mirror/mirror_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reference_text.h"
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
      {"vertex  1", "vertex  -1"},
      {"vertex  -1", "vertex  1"},
      {"vertex-1,2,3", "vertex1,2,3"},
      {"vertex1,2,3", "vertex-1,2,3"},
      {"vertex", "vertex"},
      {"vertex ", "vertex "},
      {"vertex -", "vertex "},
      {"VERTEX 1,2,3", "VERTEX 1,2,3"},
      {" vertex 1,2,3", " vertex 1,2,3"},
      {"verte", "verte"},
      {"face 1,2,3", "face 3,2,1"},
      {"Face 1,2,3,4", "face 4,3,2,1"},
      {"face 10,20,30", "face 30,20,10"},
      {"face 1,2,3,4,5", "face 5,4,3,2,1"},
      {"face 1,2,3,4,5,6", "face 6,5,4,3,2,1"},
      {"face 1, 2, 3, 4", "face 4,3,2,1"},
      {"face 1,  2,3", "face 3, 2,1"},
      {"face  1,2,3", "face 3,2,1"},
      {"face   1,2,3", "face 3,2, 1"},
      {"face 1,2,3 ", "face 3,2,1"},
      {"face 1,2,3  ", "face 3 ,2,1"},
      {"face 1 ,2,3,4", "face 4,3,2,1"},
      {"face 1,2,3,4 5", "face 45,3,2,1"},
      {"face 1,,3,4", "face 4,3,,1"},
      {"face 1,2,3,", "face 3,2,1"},
      {"face 1,2,3,4,", "face 4,3,2,1,"},
      {"facet 1,2,3", "face 3,2,1"},
      {"face1,2,3", "face 3,2,"},
      {"face 1,2", "face 2,1"},
      {"face 1", "face 1"},
      {"face", "face "},
      {"face ", "face "},
      {"face 1 2 3", "face 123"},
      {"FACE 1,2,3", "FACE 1,2,3"},
      {"  face 1,2,3", "  face 1,2,3"},
      {"fac", "fac"},
      {"", ""},
      {"# comment 1,2,3", "# comment 1,2,3"},
      // Face2, trailing commas, blanks before commas, comments
      {"Face2 0,1,2,3", "face2 3,2,1,0"},
      {"Face2 3,2,1,0,", "face2 0,1,2,3,"},
      {"face 1,2,3,,", "face 3,2,1,,"},
      {"face 1 ,2 ,3", "face 3,2,1"},
      {"Face 0,1,2,3 ; Oberseite", "face 3,2,1,0; Oberseite"},
      {"face 1,2,3,4,\t", "face 4,3,2,1,\t"},
      {"face 1,2,3,4\t,", "face 4\t,3,2,1,"},
      {"face;1,2,3", "face ;1,2,3"},
      {"face2;", "face2 ;"},
      {"face 1,2;3,4", "face 2,1;3,4"},
      // every x component, one toggle each
      {"Vertex  -1.8, 0.3,24.7", "Vertex  1.8, 0.3,24.7"},
      {"Vertex +1.5,0,0", "Vertex -1.5,0,0"},
      {"vertex 2.2,4.00,-0.8;0", "vertex -2.2,4.00,-0.8;0"},
      {"Vertex -1,2,3,-0.5,1,0", "Vertex 1,2,3,0.5,1,0"},
      {"Vertex 1,2,3,", "Vertex -1,2,3,"},
      {"vertex\t1,2,3, 0.5,0,1", "vertex\t-1,2,3, -0.5,0,1"},
      {"vertex ,2,3", "vertex ,2,3"},
      {"vertex ;1,2,3", "vertex ;1,2,3"},
      {"vertex 1,2,3;,4", "vertex -1,2,3;,4"},
      {"translate 9,0,0", "translate -9,0,0"},
      {"TranslateAll -2.5, 0, 125", "TranslateAll 2.5, 0, 125"},
      {"Translate\t1,2,3", "Translate\t-1,2,3"},
      {"Rotate 0,1,0,30", "Rotate 0,-1,-0,30"},
      {"rotateall 1, -1,+1, 45", "rotateall 1, 1,-1, 45"},
      {"Shear 1,0,0,0,1,0,0.5", "Shear -1,0,0,-0,1,0,0.5"},
      {"ShearAll 1,0,0,0,1,0,0.5", "ShearAll -1,0,0,-0,1,0,0.5"},
      {"translate +3,1", "translate -3,1"},
      {"Translate ; 1,2,3", "Translate ; 1,2,3"},
      {"Translation 1,2,3", "Translation 1,2,3"},
      {"TRANSLATE 1,0,0", "TRANSLATE 1,0,0"},
      {"Rotate,0,1,0,30", "Rotate,0,1,0,30"},
      {"Scale -1,1,1", "Scale -1,1,1"},
      {"Cube 1,2,3", "Cube 1,2,3"},
      {"Cylinder 7,1,1,2", "Cylinder 7,1,1,2"},
      {"[MeshBuilder]", "[MeshBuilder]"},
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

TEST(MirrorLine, FaceLinesOf255Characters) {
  std::string twos = "face 1," + std::string(248, '2');
  ASSERT_EQ(twos.size(), 255u);
  EXPECT_EQ(Mirrored(twos), "face " + std::string(248, '2') + ",1");

  std::string ones = "face " + std::string(250, '1');
  EXPECT_EQ(Mirrored(ones), ones);

  // A face line that gains a character: the comment's end is cut.
  std::string keyword_only = "face;" + std::string(250, 'c');
  EXPECT_EQ(Mirrored(keyword_only), "face ;" + std::string(249, 'c'));
}

TEST(MirrorLine, TogglesOnALineOf255CharactersAreCutOneAfterTheOther) {
  // Both insertions cut the line: the first takes the comment, the second
  // the normal's digit.
  std::string line = "Vertex 1,2," + std::string(241, '3') + ",4;";
  ASSERT_EQ(line.size(), 255u);
  EXPECT_EQ(Mirrored(line), "Vertex -1,2," + std::string(241, '3') + ",-");
  // The first insertion cuts off the comma that began the normal's x.
  std::string no_normal = "Vertex 1,2," + std::string(243, '3') + ",";
  ASSERT_EQ(no_normal.size(), 255u);
  EXPECT_EQ(Mirrored(no_normal), "Vertex -1,2," + std::string(243, '3'));
}

// The rules step by step as they are written down, every change made with
// the text operations and every position found with Locate: the reference
// the rules must match.

// Argument k of `text` begins after the command word (that ends before
// `first`) or after the (k-1)th comma, and ends at the next comma.
LineText ToggleByTheLetter(const LineText& text, int k, int first) {
  int start = first;
  for (int commas = 1; commas < k; ++commas) {
    int comma = Locate(Slice(text, static_cast<int16_t>(start), 255), ",");
    if (comma == 0) return text;
    start += comma;
  }
  LineText argument = Slice(text, static_cast<int16_t>(start), 255);
  int comma = Locate(argument, ",");
  if (comma != 0) argument = Slice(argument, 1, static_cast<int16_t>(comma - 1));
  for (int i = 1; i <= argument.Length(); ++i) {
    LineText c = Slice(argument, static_cast<int16_t>(i), 1);
    if (Equals(c, " ") || Equals(c, "\t")) continue;
    auto at = static_cast<int16_t>(start + i - 1);
    if (Equals(c, "-")) return RemoveAt(text, at, 1);
    if (Equals(c, "+")) return InsertAt(RemoveAt(text, at, 1), "-", at);
    return InsertAt(text, "-", at);
  }
  return text;
}

bool BlankItem(const LineText& item) {
  for (int i = 1; i <= item.Length(); ++i) {
    LineText c = Slice(item, static_cast<int16_t>(i), 1);
    if (!Equals(c, " ") && !Equals(c, "\t")) return false;
  }
  return true;
}

LineText FaceRuleByTheLetter(const LineText& text) {
  bool face2 = Equals(Slice(text, 5, 1), "2");
  LineText rest = RemoveAt(text, 1, 5);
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
  std::vector<LineText> items;
  for (LineText s : slot) {
    if (s.Length() == 0) continue;
    for (int comma = Locate(s, ","); comma != 0; comma = Locate(s, ",")) {
      items.push_back(Slice(s, 1, static_cast<int16_t>(comma - 1)));
      s = RemoveAt(s, 1, static_cast<int16_t>(comma));
    }
    items.push_back(s);
  }
  size_t kept = items.size();
  while (kept > 0 && BlankItem(items[kept - 1])) --kept;
  std::reverse(items.begin(), items.begin() + static_cast<long>(kept));
  LineText out = face2 ? "face2 " : "face ";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out = Extend(out, ",");
    out = Extend(out, items[i]);
  }
  return out;
}

std::string MirroredByTheLetter(const std::string& input) {
  LineText line = Text(input);
  int semicolon = Locate(line, ";");
  LineText text = semicolon == 0 ? line : Slice(line, 1, static_cast<int16_t>(semicolon - 1));
  LineText comment = semicolon == 0 ? LineText() : Slice(line, static_cast<int16_t>(semicolon), 255);
  LineText head6 = Slice(text, 1, 6), head4 = Slice(text, 1, 4);
  if (Equals(head6, "vertex") || Equals(head6, "Vertex")) {
    text = ToggleByTheLetter(ToggleByTheLetter(text, 1, 7), 4, 7);
  } else if (Equals(head4, "face") || Equals(head4, "Face")) {
    text = FaceRuleByTheLetter(text);
  } else {
    int space = Locate(text, " "), tab = Locate(text, "\t");
    int end = space == 0 || (tab != 0 && tab < space) ? tab : space;
    LineText word = end == 0 ? text : Slice(text, 1, static_cast<int16_t>(end - 1));
    struct Toggled {
      const char* word;
      int a, b;
    };
    const Toggled commands[] = {{"Translate", 1, 0}, {"translate", 1, 0}, {"TranslateAll", 1, 0},
                                {"translateall", 1, 0}, {"Rotate", 2, 3}, {"rotate", 2, 3},
                                {"RotateAll", 2, 3}, {"rotateall", 2, 3}, {"Shear", 1, 4},
                                {"shear", 1, 4}, {"ShearAll", 1, 4}, {"shearall", 1, 4}};
    for (const Toggled& c : commands) {
      if (!Equals(word, c.word)) continue;
      text = ToggleByTheLetter(text, c.a, word.Length() + 1);
      if (c.b != 0) text = ToggleByTheLetter(text, c.b, word.Length() + 1);
    }
  }
  return Str(Extend(text, comment));
}

TEST(MirrorLine, TheRulesMatchTheirStepByStepForm) {
  const char alphabet[] = " ,  ,,1234x-+\t;2";
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  const char* heads[] = {"face",  "Face",   "face ",     "facet",     "face  ",    "Face,",
                         "Face2", "face2 ", "vertex",    "Vertex ",   "vertex  ",  "Vertex\t",
                         "Translate ", "translateall\t", "Rotate ", "RotateAll", "shear ", "ShearAll ",
                         "Translation ", "Scale ", ""};
  constexpr size_t kHeads = sizeof heads / sizeof heads[0];
  for (int i = 0; i < 40000; ++i) {
    std::string line = heads[next() % kHeads];
    size_t length = next() % (i % 10 == 0 ? 300 : 30);
    for (size_t k = 0; k < length; ++k) line += alphabet[next() % (sizeof alphabet - 1)];
    line = line.substr(0, 255);
    ASSERT_EQ(Mirrored(line), MirroredByTheLetter(line)) << "line read: «" << line << "»";
  }
}

// The usual face lines, indices and commas only, take a shorter way: it
// must give what the slots give, at every length and with empty items too.
TEST(MirrorLine, PlainFaceLinesMatchTheirStepByStepForm) {
  const char alphabet[] = "0123456789,,x-";
  uint32_t seed = 54321;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  const char* heads[] = {"face ", "Face ", "face2 ", "Face2 ", "face2", "Face "};
  for (int i = 0; i < 40000; ++i) {
    std::string line = heads[next() % 6];
    size_t length = next() % (i % 10 == 0 ? 300 : 30);
    for (size_t k = 0; k < length; ++k) line += alphabet[next() % (sizeof alphabet - 1)];
    line = line.substr(0, 255);
    ASSERT_EQ(Mirrored(line), MirroredByTheLetter(line)) << "line read: «" << line << "»";
  }
}

TEST(MirrorLine, MirroringTwiceGivesTheVertexLineBack) {
  for (const char* line : {"vertex 1,2,3", "vertex -4.5,6,7", "Vertex 0,0,-1"}) {
    EXPECT_EQ(Mirrored(Mirrored(line)), line);
  }
}

}  // namespace
}  // namespace b3d
