/*
 * Checks the mirroring of single command lines: swapped face lists, toggled signs, and everything
 * else left as it was. A table of lines with their expected images is run through the object
 * mirror, through the long way and through the fast way, which may decline a line. Later tests
 * push words and arguments past the first 64 bytes, then compare random lines with a plain string
 * version of the rules, and finally send such lines through a whole conversion. The helpers share
 * one line buffer, one mirror and one scratch array, so each result is copied out as a string
 * before the next line is loaded.
 */
#include "mirror/mirror_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "conversion_run.h"
#include "mirror/object_mirror.h"

namespace b3d {
namespace {

constexpr Format kB3d = Format::kB3d;
constexpr Format kCsv = Format::kCsv;

// Names the format in failure messages. The switch has no default, so a compiler can warn when a
// new enumerator lacks a case; the return after it covers values outside the enumeration.
const char* FormatName(Format format) {
  switch (format) {
    case Format::kUndecided: return "undecided";
    case Format::kB3d: return "b3d";
    case Format::kCsv: return "CSV";
    case Format::kAnimated: return "animated";
  }
  return "?";
}

// Large: kept apart from the stack, which is small on some platforms.
LineBuffer g_line;
// Keeps state between lines: the first line after Begin may carry a byte-order mark, later ones
// may not. A test that needs a second line must therefore call Mirror again without Begin.
ObjectMirror g_mirror;

// Clearing first matters because the buffer is shared and AppendBytes would add to the previous
// line. The length comes from the string, so zero bytes inside the text are carried along.
void Fill(LineBuffer& line, const std::string& text) {
  line.Clear();
  line.AppendBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
}

// Copies by length, not up to a zero byte, and the copy stays valid when the shared buffer is
// filled again.
std::string Text(const LineBuffer& line) {
  return std::string(reinterpret_cast<const char*>(line.Bytes()), static_cast<size_t>(line.Length()));
}

/// The first line of an object in `format`, as the mirror writes it.
std::string Mirrored(Format format, const std::string& line) {
  // Starting anew for each call keeps the cases independent and makes this line the first of its
  // object, the place where a byte-order mark is accepted.
  g_mirror.Begin(format);
  Fill(g_line, line);
  g_mirror.Mirror(g_line);
  return Text(g_line);
}

// One line with its expected image. The pointers refer to string literals, so such a line cannot
// hold a zero byte; tests that need one build a std::string with a length.
struct LineCase {
  Format format;
  const char* read;
  const char* written;  // nullptr: the line stays as it is
};

// Lines of both formats, each with its mirror image.
const LineCase kLineCases[] = {
    // faces keep their layout and their word
    {kB3d, "Face2 0,1,2,3", "Face2 3,2,1,0"},
    {kB3d, "Face 0,1,2,3 ; Oberseite", "Face 3,2,1,0 ; Oberseite"},
    {kB3d, "face 1 ,2 ,3", "face 3 ,2 ,1"},
    {kB3d, "face 1,2,3,", "face 3,2,1,"},
    {kB3d, "face 1,2,3,,", "face 3,2,1,,"},
    {kB3d, "Face                      0,1,2,3", "Face                      3,2,1,0"},
    {kB3d, "Face2\t0,1,2,3", "Face2\t3,2,1,0"},
    {kB3d, "face 0, 1, 2", "face 2, 1, 0"},
    {kB3d, "FACE 4,5,6", "FACE 6,5,4"},
    {kB3d, "face 1 2 3", nullptr},
    {kB3d, "facet 1,2,3", nullptr},
    {kB3d, "face1,2,3", nullptr},
    {kB3d, "face", nullptr},
    {kB3d, "face ", nullptr},
    {kB3d, "face 1", nullptr},
    {kB3d, "face 1,2", "face 2,1"},
    {kB3d, "\tface 0,1,2", "\tface 2,1,0"},
    {kB3d, "  face 1,2,3", "  face 3,2,1"},
    {kB3d, "Face 1,2,3,4", "Face 4,3,2,1"},
    {kB3d, "face 10,20,30", "face 30,20,10"},
    {kB3d, "face 1,2,3,4,5,6", "face 6,5,4,3,2,1"},
    {kB3d, "face 1, 2, 3, 4", "face 4, 3, 2, 1"},
    {kB3d, "face 1,  2,3", "face 3,  2,1"},
    {kB3d, "face  1,2,3", "face  3,2,1"},
    {kB3d, "face 1,2,3 ", "face 3,2,1 "},
    {kB3d, "face 1 ,2,3,4", "face 4 ,3,2,1"},
    {kB3d, "face 1,2,3,4 5", "face 4 5,3,2,1"},
    {kB3d, "face 1,,3,4", "face 4,3,,1"},
    {kB3d, "face 1, ,3,4", "face 4, 3,,1"},
    {kB3d, "Face2 3,2,1,0,", "Face2 0,1,2,3,"},
    {kB3d, "face 1,2,3,4,\t", "face 4,3,2,1,\t"},
    {kB3d, "face 1,2,3,4\t,", "face 4,3,2,1\t,"},
    {kB3d, "face;1,2,3", nullptr},
    {kB3d, "face2;", nullptr},
    {kB3d, "face 1,2;3,4", "face 2,1;3,4"},
    {kB3d, "Face ,1,2,3", "Face ,3,2,1"},
    {kB3d, "Face , ,1,2", "Face , ,2,1"},
    {kB3d, "AddFace 0,1,2", "AddFace 2,1,0"},
    // signs: every x component by one toggle
    {kB3d, "TranslateALL -0.5,2.051,6.7", "TranslateALL 0.5,2.051,6.7"},
    {kB3d, "TRANSLATEALL +0.718,+0.000,+0.000", "TRANSLATEALL -0.718,+0.000,+0.000"},
    {kB3d, "Rotateall 0,1,0,90", "Rotateall 0,-1,-0,90"},
    {kB3d, "VERTEX 1,2,3", "VERTEX -1,2,3"},
    {kB3d, "  Vertex 1,2,3", "  Vertex -1,2,3"},
    {kB3d, " vertex 1,2,3", " vertex -1,2,3"},
    {kB3d, "AddVertex 1,2,3", "AddVertex -1,2,3"},
    {kB3d, "vertex 1,2,3", "vertex -1,2,3"},
    {kB3d, "vertex -1,2,3", "vertex 1,2,3"},
    {kB3d, "Vertex 1,-2,3", "Vertex -1,-2,3"},
    {kB3d, "vertex -1,-2,3", "vertex 1,-2,3"},
    {kB3d, "vertex 0,0,0", "vertex -0,0,0"},
    {kB3d, "vertex  1", "vertex  -1"},
    {kB3d, "vertex  -1", "vertex  1"},
    {kB3d, "vertex-1,2,3", nullptr},
    {kB3d, "vertex1,2,3", nullptr},
    {kB3d, "vertex", nullptr},
    {kB3d, "vertex ", nullptr},
    {kB3d, "vertex -", "vertex "},
    {kB3d, "Vertex  -1.8, 0.3,24.7", "Vertex  1.8, 0.3,24.7"},
    {kB3d, "Vertex +1.5,0,0", "Vertex -1.5,0,0"},
    {kB3d, "vertex 2.2,4.00,-0.8;0", "vertex -2.2,4.00,-0.8;0"},
    {kB3d, "Vertex -1,2,3,-0.5,1,0", "Vertex 1,2,3,0.5,1,0"},
    {kB3d, "Vertex 1,2,3,", "Vertex -1,2,3,"},
    {kB3d, "vertex\t1,2,3, 0.5,0,1", "vertex\t-1,2,3, -0.5,0,1"},
    {kB3d, "vertex ,2,3", nullptr},
    {kB3d, "vertex ;1,2,3", nullptr},
    {kB3d, "vertex 1,2,3;,4", "vertex -1,2,3;,4"},
    {kB3d, "translate 9,0,0", "translate -9,0,0"},
    {kB3d, "TRANSLATE 1,0,0", "TRANSLATE -1,0,0"},
    {kB3d, "TranslateAll -2.5, 0, 125", "TranslateAll 2.5, 0, 125"},
    {kB3d, "Translate\t1,2,3", "Translate\t-1,2,3"},
    {kB3d, "translate +3,1", "translate -3,1"},
    {kB3d, "Rotate 0,1,0,30", "Rotate 0,-1,-0,30"},
    {kB3d, "rotateall 1, -1,+1, 45", "rotateall 1, 1,-1, 45"},
    {kB3d, "Shear 1,0,0,0,1,0,0.5", "Shear -1,0,0,-0,1,0,0.5"},
    {kB3d, "SHEARALL 1,0,0,0,1,0,0.5", "SHEARALL -1,0,0,-0,1,0,0.5"},
    // no command of the rules
    {kB3d, "Translation 1,2,3", nullptr},
    {kB3d, "Translate,5,0,0", nullptr},
    {kB3d, "Rotate,0,1,0,30", nullptr},
    {kB3d, "Translate ; 1,2,3", nullptr},
    {kB3d, "Scale -1,1,1", nullptr},
    {kB3d, "Cube 1,2,3", nullptr},
    {kB3d, "[MeshBuilder]", nullptr},
    {kB3d, "# comment 1,2,3", nullptr},
    {kB3d, "; vertex 1,2,3", nullptr},
    {kB3d, "", nullptr},
    // CSV
    {kCsv, "AddVertex, 1, 2, 3, -0.5, 0, 1", "AddVertex, -1, 2, 3, 0.5, 0, 1"},
    {kCsv, "AddVertex,-1.25,0,4", "AddVertex,1.25,0,4"},
    {kCsv, "AddFace, 0, 1, 2, 3", "AddFace, 3, 2, 1, 0"},
    {kCsv, "AddFace2,0,1,2,", "AddFace2,2,1,0,"},
    {kCsv, "Addface,1,2,3 ;Deckel", "Addface,3,2,1 ;Deckel"},
    {kCsv, "Translate, 5, 0, 0", "Translate, -5, 0, 0"},
    {kCsv, "RotateAll,0,1,0,90", "RotateAll,0,-1,-0,90"},
    {kCsv, "ShearAll, 1, 0, 0, 0, 1, 0, 0.5", "ShearAll, -1, 0, 0, -0, 1, 0, 0.5"},
    {kCsv, "Vertex,1,2,3", "Vertex,-1,2,3"},
    {kCsv, "AddVertex 1,2,3", nullptr},
    {kCsv, "CreateMeshBuilder", nullptr},
    {kCsv, "SetTextureCoordinates, 0, 1, 0", nullptr},
    {kCsv, "Cylinder, 16, 1, 1, 2", nullptr},
    {kCsv, "AddFace, ,1,2,3", "AddFace, ,3,2,1"},
    {kCsv, "  AddVertex , 1,2,3", "  AddVertex , -1,2,3"},
    {kCsv, "\tADDFACE,0,1,2", "\tADDFACE,2,1,0"},
    {kCsv, "addvertex,1,2,3,1,0,0", "addvertex,-1,2,3,-1,0,0"},
    {kCsv, "AddVertex,+1,2", "AddVertex,-1,2"},
    {kCsv, "Face2, 0, 1, 2", "Face2, 2, 1, 0"},
    {kCsv, "TranslateAll\t,\t1", "TranslateAll\t,\t-1"},
    {kCsv, "Translate,,5", nullptr},
    {kCsv, "AddVertex", nullptr},
    {kCsv, "AddVertex;1,2", nullptr},
    {kCsv, "AddVertex,1,2,3;,4", "AddVertex,-1,2,3;,4"},
    {kCsv, "Add Vertex, 1, 2, 3", nullptr},
    {kCsv, "AddFaces, 0, 1, 2", nullptr},
    {kCsv, "AddFace,0", nullptr},
    {kCsv, "AddFace,0,1 2,3", "AddFace,3,1 2,0"},
};

// Turns the nullptr shorthand into the text to compare with: {kB3d, "face 1", nullptr} expects
// "face 1" back.
std::string Written(const LineCase& c) { return c.written != nullptr ? c.written : c.read; }

// Goes through the object mirror, which picks the way itself; the test after the two helpers below
// takes the same table through each way separately.
TEST(MirrorLine, LinesAsReadAndAsWritten) {
  for (const LineCase& c : kLineCases) {
    EXPECT_EQ(Mirrored(c.format, c.read), Written(c)) << FormatName(c.format) << " line read: «" << c.read << "»";
  }
}

// The two ways of the mirror, each on its own. The long way takes any line;
// the fast way tells, or not, from the line's first 64 bytes.
uint8_t g_scratch[MirrorRoom(LineBuffer::kCapacity)];

// Mirrors in place: the shared buffer holds the line before the call and its image after it. The
// scratch array is sized for a line of full capacity, so any line that fits the buffer can be
// handled.
std::string TheLongWay(Format format, const std::string& line) {
  Fill(g_line, line);
  MirrorLineTheLongWay(g_line, 0, format, g_scratch);
  return Text(g_line);
}

// The bytes past the line, which the fast way may read, are ones that would
// mean something if it took them for the line's.
std::optional<std::string> TheFastWay(Format format, const std::string& line) {
  // The padding is added in steps of six bytes until at least kMirrorOverrun bytes follow the
  // line, while the call below is still given the unpadded length. A comma, semicolon or sign
  // wrongly taken from the padding would change the result and fail the comparison.
  std::string in = line;
  while (in.size() < line.size() + kMirrorOverrun) in += ",;- +1";
  // Just the room promised for this length, not the full capacity. The '#' filling makes a byte
  // that was counted as written but never stored show up in the comparison.
  std::vector<uint8_t> out(static_cast<size_t>(MirrorRoom(static_cast<int>(line.size()))), '#');
  Command command;
  int written = MirrorLineTo(reinterpret_cast<const uint8_t*>(in.data()), static_cast<int>(line.size()), 0,
                             format, out, command);
  // A negative count means that the fast way does not tell. That is kept apart from an empty
  // result, which is the right answer for an empty line.
  if (written < 0) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(written));
}

// A declined line is no failure here, but a wrong answer is. The count at the end keeps the test
// honest: without it, a fast way that declined every line would pass.
TEST(MirrorLine, BothWaysGiveEachLineAsWritten) {
  int told = 0;
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(std::string(FormatName(c.format)) + " line read: «" + c.read + "»");
    EXPECT_EQ(TheLongWay(c.format, c.read), Written(c));
    std::optional<std::string> fast = TheFastWay(c.format, c.read);
    if (!fast) continue;
    ++told;
    EXPECT_EQ(*fast, Written(c));
  }
  // Every line of the table is short: only unusual face lists go the long way.
  EXPECT_GE(told, static_cast<int>(std::size(kLineCases)) - 5);
  // While the format is open, no line changes, either way.
  for (const LineCase& c : kLineCases) {
    // The undecided format must leave even "vertex 1,2,3" alone. For the fast way, declining is as
    // good as returning the line unchanged, hence value_or.
    EXPECT_EQ(TheLongWay(Format::kUndecided, c.read), c.read);
    EXPECT_EQ(TheFastWay(Format::kUndecided, c.read).value_or(c.read), c.read);
  }
}

// Arguments, words and separators past the first 64 bytes, where the fast
// way cannot tell: each sign toggle (a minus goes, a plus becomes a minus,
// anything else gets one) on the long way, and the same toggles in reach of
// the fast way when the blanks shrink to one.
TEST(MirrorLine, ArgumentsPastTheFirst64BytesGoTheLongWay) {
  // Seventy blanks are more than the 64 bytes by themselves, so whatever follows them lies out of
  // reach: after "Vertex" the first argument starts at offset 76.
  const std::string far(70, ' ');
  struct FarCase {
    Format format;
    std::string read;
    std::string written;
  };
  // Each line must contain the run of seventy blanks, in both its read and its written form,
  // because the loop below searches for it and replaces it; without it, replace would throw
  // std::out_of_range.
  const FarCase cases[] = {
      {kB3d, "Vertex" + far + "+1,2,3,-4", "Vertex" + far + "-1,2,3,4"},
      {kB3d, "Vertex" + far + "-1,2,3,+4", "Vertex" + far + "1,2,3,-4"},
      {kB3d, "Vertex" + far + "1,2,3,4", "Vertex" + far + "-1,2,3,-4"},
      {kB3d, "vertex" + far + "1,2,3", "vertex" + far + "-1,2,3"},
      {kB3d, "vertex" + far + " ,2,3,	,5", "vertex" + far + " ,2,3,	,5"},
      {kB3d, "vertex" + far + "1,2,3; ,4", "vertex" + far + "-1,2,3; ,4"},
      {kB3d, "Vertex 1,2,3," + far + "+4", "Vertex -1,2,3," + far + "-4"},
      {kB3d, "Vertex 1,2,3," + far + "4,5,6", "Vertex -1,2,3," + far + "-4,5,6"},
      {kB3d, "Translate" + far + "+5,0,0", "Translate" + far + "-5,0,0"},
      {kB3d, "RotateAll" + far + "0,+1,1,90", "RotateAll" + far + "0,-1,-1,90"},
      {kB3d, "Shear" + far + "1,0,0,-0,1,0,0.5", "Shear" + far + "-1,0,0,0,1,0,0.5"},
      {kB3d, "Face" + far + "0,1,2,3", "Face" + far + "3,2,1,0"},
      {kB3d, "Face 0,1," + far + "2,3 ;x", "Face 3,2," + far + "1,0 ;x"},
      {kB3d, "Face 0,1,2" + far + ";0,1", "Face 2,1,0" + far + ";0,1"},
      {kB3d, far + "Vertex 1,2,3", far + "Vertex -1,2,3"},
      {kB3d, "Cube" + far + "1,2,3", "Cube" + far + "1,2,3"},
      {kCsv, "AddVertex," + far + "+1,2,3,-4", "AddVertex," + far + "-1,2,3,4"},
      {kCsv, "AddVertex" + far + ", 1, 2, 3, 4", "AddVertex" + far + ", -1, 2, 3, -4"},
      {kCsv, "AddVertex, 1, 2, 3," + far + "-4", "AddVertex, -1, 2, 3," + far + "4"},
      {kCsv, "Rotate, 0, 1, 1," + far + "+90", "Rotate, 0, -1, -1," + far + "+90"},
      {kCsv, "AddFace," + far + "0, 1, 2", "AddFace," + far + "2, 1, 0"},
      {kCsv, far + "AddFace2, 0, 1, 2", far + "AddFace2, 2, 1, 0"},
      {kCsv, "AddVertex" + far + "1, 2, 3", "AddVertex" + far + "1, 2, 3"},
  };
  // Counts the lines the fast way declines. It may still answer some of them, and then the answer
  // has to be right.
  int long_way = 0;
  for (const FarCase& c : cases) {
    SCOPED_TRACE(std::string(FormatName(c.format)) + " line read: «" + c.read + "»");
    EXPECT_EQ(TheLongWay(c.format, c.read), c.written);
    EXPECT_EQ(Mirrored(c.format, c.read), c.written);
    std::optional<std::string> fast = TheFastWay(c.format, c.read);
    if (fast) {
      EXPECT_EQ(*fast, c.written);
    } else {
      ++long_way;
    }
    // With one blank for the 70, the same line is short, and the fast way
    // tells.
    std::string near = c.read, near_written = c.written;
    // The first seventy blanks become one. In the case with 71 blanks before the comma, two
    // remain, and the argument is still empty.
    near.replace(near.find(far), far.size(), " ");
    near_written.replace(near_written.find(far), far.size(), " ");
    // An empty optional is unequal to any string, so here the fast way has to answer; declining
    // the shortened line fails the test.
    EXPECT_EQ(TheFastWay(c.format, near), near_written) << "«" << near << "»";
    EXPECT_EQ(TheLongWay(c.format, near), near_written) << "«" << near << "»";
  }
  // At least 15 of the 23 lines must be declined, or the test would no longer exercise what it is
  // about.
  EXPECT_GE(long_way, 15);
}

// A word that begins inside the first 64 bytes and ends past them, or the
// separator after it past them: the fast way does not tell, and the long
// way finds the word.
TEST(MirrorLine, AWordAcrossTheFirst64BytesIsFound) {
  const LineCase lines[] = {
      {kB3d, "Vertex 1,2,3", "Vertex -1,2,3"},        {kB3d, "face 0,1,2", "face 2,1,0"},
      {kB3d, "TranslateAll 1,0,0", "TranslateAll -1,0,0"}, {kCsv, "AddVertex, 1, 2", "AddVertex, -1, 2"},
      {kCsv, "AddFace ,0,1,2", "AddFace ,2,1,0"},     {kCsv, "Rotate,0,1,0", "Rotate,0,-1,-0"},
  };
  for (const LineCase& c : lines) {
    // Slides each word across the limit one byte at a time. "Vertex" after 50 blanks ends well
    // inside the 64 bytes; after 58 it fills offsets 58 to 63 and its separator is the first byte
    // beyond; after 59 the word itself is cut; after 66 it starts past the limit.
    for (size_t blanks = 50; blanks <= 66; ++blanks) {
      // Every third length uses tabs, so both kinds of blank lead up to the limit. The expected
      // line reuses the same lead, which mirroring must not touch.
      std::string read = std::string(blanks, blanks % 3 == 0 ? '\t' : ' ') + c.read;
      std::string written = read.substr(0, blanks) + c.written;
      SCOPED_TRACE(std::string(FormatName(c.format)) + " line read: «" + read + "»");
      EXPECT_EQ(TheLongWay(c.format, read), written);
      EXPECT_EQ(Mirrored(c.format, read), written);
      std::optional<std::string> fast = TheFastWay(c.format, read);
      if (fast) {
        EXPECT_EQ(*fast, written);
      }
    }
  }
}

TEST(MirrorLine, AByteOrderMarkBeforeTheFirstLineStays) {
  // The three bytes of a UTF-8 byte-order mark. The cases have a word right after it, a blank
  // between them, and no word at all.
  const std::string mark = "\xEF\xBB\xBF";
  EXPECT_EQ(Mirrored(kB3d, mark + "Vertex 1,2,3"), mark + "Vertex -1,2,3");
  EXPECT_EQ(Mirrored(kCsv, mark + "AddVertex, 1, 2, 3"), mark + "AddVertex, -1, 2, 3");
  EXPECT_EQ(Mirrored(kCsv, mark + " AddFace,0,1,2"), mark + " AddFace,2,1,0");
  EXPECT_EQ(Mirrored(kCsv, mark), mark);
  // Only before the first line: later it is a byte of the word.
  g_mirror.Begin(kB3d);
  // This line uses up the place of the first line. Mirrored cannot be used for the next one, since
  // its Begin would make that line a first line again.
  Fill(g_line, "[MeshBuilder]");
  g_mirror.Mirror(g_line);
  Fill(g_line, mark + "Vertex 1,2,3");
  g_mirror.Mirror(g_line);
  EXPECT_EQ(Text(g_line), mark + "Vertex 1,2,3");
}

TEST(MirrorLine, OtherLinesPassByteForByte) {
  // The length of 11 is needed: without it the string would end at the zero byte and lose "end".
  // The bytes include a control byte, one above 127 and a line feed, all of which must come back.
  std::string odd("\x01\xff\x1a\nxyz\0end", 11);
  EXPECT_EQ(Mirrored(kB3d, odd), odd);
  EXPECT_EQ(Mirrored(kCsv, odd), odd);
}

TEST(MirrorLine, LongLinesAreMirroredWhole) {
  // Makes numbers of 301 digits, too large for a double. They survive because a sign is toggled as
  // text and the digits are carried over unread.
  std::string nines(300, '9');
  EXPECT_EQ(Mirrored(kB3d, "vertex 1" + nines), "vertex -1" + nines);
  EXPECT_EQ(Mirrored(kCsv, "AddVertex, 1, 2, 3, 4" + nines), "AddVertex, -1, 2, 3, -4" + nines);

  // The longest line there is room for, and what two signs make of it.
  std::string digits(LineBuffer::kCapacity - std::string("vertex 1,2,3,4").size(), '7');
  std::string longest = "vertex 1,2,3,4" + digits;
  ASSERT_EQ(longest.size(), static_cast<size_t>(LineBuffer::kCapacity));
  EXPECT_EQ(Mirrored(kB3d, longest), "vertex -1,2,3,-4" + digits);

  // The loop stops between capacity minus 10 and capacity minus 8. The six characters added after
  // it bring the line to at most capacity minus 2, so it fits.
  std::string list = "AddFace, 1";
  while (list.size() < static_cast<size_t>(LineBuffer::kCapacity) - 10) list += ", 2";
  list += ", 3 ;x";
  // With equal values in the middle, the reversal shows at the two ends. The 16 left out of the
  // middle are the 10 characters of "AddFace, 1" and the 6 of ", 3 ;x".
  std::string reversed = "AddFace, 3" + list.substr(10, list.size() - 16) + ", 1 ;x";
  EXPECT_EQ(Mirrored(kCsv, list), reversed);
}

// The rules as they are written down, on whole strings, one step after the
// other: the reference the in-place rules must match.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Also reports where the value lies: it runs from lead up to, but not including, trail. For "  3 "
// that is 2 and 3. For a blank string both end up at its size, and the result is empty.
std::string Trimmed(const std::string& s, size_t& lead, size_t& trail) {
  lead = 0;
  while (lead < s.size() && IsBlank(s[lead])) ++lead;
  trail = s.size();
  while (trail > lead && IsBlank(s[trail - 1])) --trail;
  return s.substr(lead, trail - lead);
}

// Gives one item more than there are commas, so even an empty string yields one empty item. "1,2,"
// becomes "1", "2" and "", which lets ReversedList put the last comma back.
std::vector<std::string> SplitAtCommas(const std::string& s) {
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    size_t comma = s.find(',', start);
    items.push_back(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

// Empty items at either end stay in place; those between two values move with the values. From "
// 1,,3,4" the values 1, empty, 3, 4 are reversed and give " 4,3,,1". If every item is blank, first
// and last meet at the end and the list is unchanged.
std::string ReversedList(const std::string& list) {
  std::vector<std::string> items = SplitAtCommas(list);
  size_t lead, trail;
  size_t first = 0, last = items.size();
  while (first < last && Trimmed(items[first], lead, trail).empty()) ++first;
  while (last > first && Trimmed(items[last - 1], lead, trail).empty()) --last;
  std::vector<std::string> values;
  for (size_t i = first; i < last; ++i) values.push_back(Trimmed(items[i], lead, trail));
  std::reverse(values.begin(), values.end());
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    if (i < first || i >= last) {
      out += items[i];
      continue;
    }
    // Called for its two positions alone: the blanks belong to the place, not to the value. In "1,
    // ,3,4" the blank item keeps its one blank and receives the 3, giving "4, 3,,1".
    Trimmed(items[i], lead, trail);
    out += items[i].substr(0, lead) + values[i - first] + items[i].substr(trail);
  }
  return out;
}

// Splits off the comment, finds the word and where its arguments begin, then reverses a face list
// or toggles signs. It shares no code with the mirror, so a mistake in one is not repeated by the
// other. A byte-order mark is not handled, and the random lines contain none.
std::string ByTheRules(Format format, const std::string& line) {
  // Arguments to toggle, counted from 1, the smaller first; 0 means there is no second one. Rotate
  // has 2 and 3, so "Rotate 0,1,0,30" becomes "Rotate 0,-1,-0,30".
  static const std::map<std::string, std::pair<int, int>> kToggled = {
      {"vertex", {1, 4}},    {"addvertex", {1, 4}}, {"translate", {1, 0}}, {"translateall", {1, 0}},
      {"rotate", {2, 3}},    {"rotateall", {2, 3}}, {"shear", {1, 4}},     {"shearall", {1, 4}}};
  static const std::vector<std::string> kFaces = {"face", "face2", "addface", "addface2"};
  // Everything from the first semicolon on is set aside and put back untouched, so commas and
  // signs in a comment count for nothing.
  size_t semicolon = line.find(';');
  std::string text = line.substr(0, semicolon);
  // The test for npos is required, as substr throws when it starts past the end. In the line
  // above, npos as a length simply means the whole line.
  std::string comment = semicolon == std::string::npos ? "" : line.substr(semicolon);
  size_t word = 0;
  while (word < text.size() && IsBlank(text[word])) ++word;
  size_t word_end, arguments;
  switch (format) {
    case Format::kUndecided:
    case Format::kAnimated:  // no word of its own: its rules are AnimatedObject's
      return line;
    case Format::kB3d:
      // The minimum turns npos into the end of the text when no blank follows the word. The
      // arguments start at the blank itself, so the separator is kept as the lead of the first
      // item.
      word_end = std::min(text.find_first_of(" \t", word), text.size());
      arguments = word_end;
      break;
    case Format::kCsv: {
      // The comma is searched for in the text without its comment, so "AddVertex;1,2" has none and
      // comes back unchanged. Blanks before the comma are not part of the word: "AddVertex , 1"
      // still names addvertex.
      size_t comma = text.find(',', word);
      if (comma == std::string::npos) return line;
      word_end = comma;
      while (word_end > word && IsBlank(text[word_end - 1])) --word_end;
      arguments = comma + 1;
      break;
    }
  }
  std::string name = text.substr(word, word_end - word);
  // The parameter is an unsigned char because tolower is undefined for negative values, which a
  // plain char above 127 can have.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  if (std::find(kFaces.begin(), kFaces.end(), name) != kFaces.end()) {
    return text.substr(0, arguments) + ReversedList(text.substr(arguments)) + comment;
  }
  auto toggled = kToggled.find(name);
  if (toggled == kToggled.end()) return line;
  // Each position is found again from the start of the arguments, because the first toggle may
  // have made the text one character longer or shorter.
  for (int k : {toggled->second.first, toggled->second.second}) {
    if (k == 0) break;
    size_t at = arguments;
    for (int comma = 1; comma < k && at != std::string::npos; ++comma) {
      at = text.find(',', at);
      if (at != std::string::npos) ++at;
    }
    // Too few commas for this argument means too few for a later one, so the loop ends. An empty
    // argument is merely skipped: in "vertex ,2,3,4" the first has nothing to toggle, yet the
    // fourth still becomes -4.
    if (at == std::string::npos) break;
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at == text.size() || text[at] == ',') continue;
    // Works on characters, not values: "+0" becomes "-0", "-0" becomes "0" and "0" becomes "-0".
    if (text[at] == '-') text.erase(at, 1);
    else if (text[at] == '+') text[at] = '-';
    else text.insert(at, 1, '-');
  }
  return text + comment;
}

// Random lines: a command word or another, in any case and either
// spelling, then digits, signs, blanks, commas and comments.
std::string RandomLine(uint32_t& seed, int i) {
  // Repeated characters are weights: blanks and commas are each three of the sixteen, so empty and
  // padded items are frequent. The size minus one, used below, leaves out the closing zero byte.
  const char alphabet[] = " ,  ,,1234x-+\t;2";
  // Heads without a separator let the random tail complete or spoil the word: "Face" followed by
  // "2" is a command, followed by "x" it is none. "facet " and "Translation " merely begin like
  // commands.
  const char* heads[] = {"face ",   "Face",     "FACE2\t", "facet ",    "AddFace,",  "addface2 ,",
                         "AddFace", "vertex ",  "Vertex",  "VERTEX  ",  "AddVertex,", "addvertex ,",
                         "\tvertex ", "  AddVertex,", "Translate ", "TRANSLATEALL,", "Rotate ",
                         "RotateAll,", "shear ", "ShearAll,", "Translation ", "Scale,", ""};
  constexpr size_t kHeads = sizeof heads / sizeof heads[0];
  auto next = [&] {
    // The unsigned arithmetic wraps by definition, so a seed gives the same numbers everywhere.
    // The upper bits are used because the low bits of such a generator repeat after short periods.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  std::string line = heads[next() % kHeads];
  // Every tenth line may have up to 399 characters, every third of the others up to 79, the rest
  // up to 29. The mix puts lines on both sides of the 64 bytes.
  size_t length = next() % (i % 10 == 0 ? 400 : i % 3 == 0 ? 80 : 30);
  for (size_t k = 0; k < length; ++k) line += alphabet[next() % (sizeof alphabet - 1)];
  return line;
}

// Random lines whose arguments often lie past the first 64 bytes: a word,
// then blanks, a few of them or a long run, then arguments with and without
// signs, each with blanks around it, and now and then a comment.
std::string RandomFarLine(uint32_t& seed) {
  const char* heads[] = {"Vertex",    "vertex ",   "AddVertex,", "AddVertex", "Translate", "TranslateAll,",
                         "Rotate",    "RotateAll,", "Shear",     "ShearAll,", "Face",      "Face2",
                         "AddFace,",  "addface2",   "Cube",      "\tVertex",  ""};
  constexpr size_t kHeads = sizeof heads / sizeof heads[0];
  auto next = [&](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return ((seed >> 16) & 0x7fff) % below;
  };
  auto blanks = [&] {
    // Half of the runs are empty, a quarter have 1 to 3 blanks and a quarter 30 to 89. One long
    // run may or may not pass the limit; two together often do.
    uint32_t kind = next(8);
    size_t count = kind < 4 ? 0 : kind < 6 ? 1 + next(3) : 30 + next(60);
    std::string run;
    for (size_t k = 0; k < count; ++k) run += next(5) == 0 ? '\t' : ' ';
    return run;
  };
  std::string line = next(8) == 0 ? std::string(40 + next(30), ' ') : "";
  line += heads[next(kHeads)] + blanks();
  uint32_t arguments = 1 + next(8);
  for (uint32_t a = 0; a < arguments; ++a) {
    if (a > 0) line += ',' + blanks();
    const char* signs[] = {"", "", "-", "+"};
    // One argument in six is left empty, and half of the others carry no sign, so all the cases of
    // the toggle come up, including the skipped one.
    if (next(6) != 0) line += std::string(signs[next(4)]) + std::to_string(next(1000)) + blanks();
  }
  if (next(8) == 0) line += ";" + blanks() + "-1,+2";
  return line;
}

// Each line three ways: as the run takes it, the long way, and the fast way
// where it tells.
TEST(MirrorLine, TheRulesMatchTheirWrittenForm) {
  // The fixed seed makes a failing line appear again in the next run. Both generators advance the
  // same seed, so the lines of one depend on the calls to the other.
  uint32_t seed = 12345;
  int told = 0, not_told = 0;
  for (int i = 0; i < 60000; ++i) {
    std::string line = i % 2 == 0 ? RandomLine(seed, i) : RandomFarLine(seed);
    // Each line is tried in both formats, whatever separator it has. "Vertex 1,2" is a command in
    // one and has to stay unchanged in the other.
    for (Format format : {kB3d, kCsv}) {
      std::string expected = ByTheRules(format, line);
      ASSERT_EQ(Mirrored(format, line), expected) << FormatName(format) << " line read: «" << line << "»";
      ASSERT_EQ(TheLongWay(format, line), expected) << FormatName(format) << " line read: «" << line << "»";
      std::optional<std::string> fast = TheFastWay(format, line);
      ++(fast ? told : not_told);
      if (fast) {
        ASSERT_EQ(*fast, expected) << FormatName(format) << " line read: «" << line << "»";
      }
    }
  }
  // Out of 120000 line and format pairs, both outcomes must be common; otherwise a change to the
  // fast way or to the generators could leave one of them almost untested.
  EXPECT_GE(told, 30000);
  EXPECT_GE(not_told, 10000);
}

// The same lines through the whole run, as most lines go: mirrored from
// the source's transfer buffer into the target's, whatever the reads cut.
TEST(MirrorLine, TheRunMirrorsEveryLineByTheRules) {
  // Declared outside the loop, so the forty objects continue one sequence and differ from each
  // other.
  uint32_t seed = 2026;
  for (int object = 0; object < 40; ++object) {
    std::string source, expected[2];
    for (int i = 0; i < 1000; ++i) {
      std::vector<std::string> lines = {RandomLine(seed, i)};
      if (i % 3 == 0) lines.push_back(RandomFarLine(seed));
      // A vertex first, in each spelling, so that no cube is the first
      // geometry, whose corners the faces after it would name otherwise.
      if (i == 0) lines.insert(lines.begin(), {"Vertex 1,2,3", "AddVertex,1,2,3"});
      for (const std::string& line : lines) {
        // The source mixes both line ends within one object, while the expected text ends each
        // line with CR LF, as the run is to write it.
        source += line + (i % 7 == 0 ? "\n" : "\r\n");
        expected[0] += ByTheRules(kB3d, line) + "\r\n";
        expected[1] += ByTheRules(kCsv, line) + "\r\n";
      }
    }
    // Even objects are read 128 bytes at a time, odd ones in sizes from 1 to 127, such as 14 for
    // object 1 and 127 for object 39. The cuts therefore fall inside words, numbers and line ends.
    int bytes_per_read = object % 2 == 0 ? 128 : 1 + object * 13 % 127;
    ASSERT_EQ(testing::ConvertedInMemory(source, kB3d, bytes_per_read), expected[0]) << object;
    ASSERT_EQ(testing::ConvertedInMemory(source, kCsv, bytes_per_read), expected[1]) << object;
  }
}

// Holds for lines without a plus in a toggled argument: "+1" becomes "-1" and then "1", so its
// plus would not return. New lines added here must avoid that. The written form is unused, hence
// nullptr.
TEST(MirrorLine, MirroringTwiceGivesTheLineBack) {
  const LineCase lines[] = {
      {kB3d, "vertex -4.5,6,7,0.1,0,-1", nullptr}, {kB3d, "Face2 , 1 ,2,  3,4,, ;x", nullptr},
      {kB3d, "ShearAll 1,2,3,4,5,6,7", nullptr},   {kCsv, "AddVertex, 1, 2, 3, -0.5, 0, 1", nullptr},
      {kCsv, "AddFace2,\t0 , 1,2,3,", nullptr},    {kCsv, "Rotate, 0, 1, 0, 90", nullptr},
  };
  for (const LineCase& c : lines) {
    EXPECT_EQ(Mirrored(c.format, Mirrored(c.format, c.read)), c.read) << c.read;
  }
}

}  // namespace
}  // namespace b3d
