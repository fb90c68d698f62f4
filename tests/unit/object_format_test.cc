/*
 * Tests how an object's lines are recognised and mirrored, from the single word up to the whole
 * object. The lookup tests compare the compiled word table with a list written out by hand, byte
 * by byte and in both cases. The format tests then follow the order in which a format is settled:
 * the source's name, the target's name, and last the first line that tells. The mirror tests run
 * whole objects through one shared mirror, which carries the chosen format and whether an object
 * was found from line to line, so Begin has to come before an object's first line and the results
 * are read after its last.
 */
#include "mirror/object_format.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "mirror/command_word.h"
#include "mirror/format_rules.h"
#include "mirror/object_mirror.h"

namespace b3d {
namespace {

// Points into the string's own storage, so the string has to outlive the use. A temporary as
// argument lasts until the end of the full expression, which is long enough for a call that keeps
// no pointer.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
int Length(const std::string& s) { return static_cast<int>(s.size()); }

// The word followed by bytes that the lookup may load but must not look at.
Command LookUp(const std::string& word) {
  // The padding is as long as the longest word, so even for an empty word a load of that size
  // stays inside the string. It is made of letters on purpose: "face" lies there as "facexxx...",
  // and a lookup that ignored the length passed below would miss it.
  std::string padded = word + std::string(kLongestCommandWord, 'x');
  return LookUpCommand(kObjectWords, Bytes(padded), Length(word));
}

struct WordCase {
  const char* word;
  Command command;
};

// Written out apart from kObjectWordList, so that a slip in the real table shows up as a
// difference. The words have to be in lower case, because the test below derives the other case
// with toupper alone.
const WordCase kKnownWords[] = {
    {"[meshbuilder]", Command::kMeshBuilder}, {"createmeshbuilder", Command::kMeshBuilder},
    {"vertex", Command::kVertex},             {"addvertex", Command::kVertex},
    {"translate", Command::kTranslate},       {"translateall", Command::kTranslate},
    {"rotate", Command::kRotate},             {"rotateall", Command::kRotate},
    {"shear", Command::kShear},               {"shearall", Command::kShear},
    {"face", Command::kFace},                 {"face2", Command::kFace},
    {"addface", Command::kFace},              {"addface2", Command::kFace},
    {"cube", Command::kCube},                 {"cylinder", Command::kCylinder},
};

TEST(CommandWord, EveryWordInAnyCaseAndNoOtherByte) {
  for (const WordCase& known : kKnownWords) {
    std::string word = known.word;
    SCOPED_TRACE(word);
    EXPECT_EQ(LookUp(word), known.command);
    // Each byte in turn replaced by every other value: only the other case
    // of a letter still names the command.
    for (size_t i = 0; i < word.size(); ++i) {
      // An int, since a byte counter would wrap from 255 to 0 and never reach the end.
      for (int value = 0; value < 256; ++value) {
        std::string changed = word;
        changed[i] = static_cast<char>(value);
        // Only letters have another case. '[' and '{' differ in the same single bit as 'F' and
        // 'f', so a lookup that folds case by that bit alone would take "{meshbuilder]" for the
        // word; here that has to give kNone. The casts keep bytes from 128 up from reaching
        // isalpha as negative values, which is undefined.
        bool other_case = std::isalpha(static_cast<unsigned char>(word[i])) &&
                          value == std::toupper(static_cast<unsigned char>(word[i]));
        // One of the 256 values is the byte already there, so the unchanged word has to be
        // expected to match as well. The rule holds because no two known words of equal length
        // differ in just one byte.
        Command expected = changed == word || other_case ? known.command : Command::kNone;
        // ASSERT ends the test at the first wrong byte, where EXPECT could report thousands of
        // them.
        ASSERT_EQ(LookUp(changed), expected) << "byte " << i << " as " << value;
      }
    }
  }
}

// Each word of a format's table, as the table has it: a word too long for
// its slot, or put in a slot taken, would not be found.
TEST(CommandWord, EachWordOfTheTableFitsItsSlotAndIsFound) {
  for (const CommandWord& known : kObjectWordList) {
    std::string word = known.word;
    EXPECT_LE(Length(word), kLongestCommandWord) << word;
    EXPECT_EQ(LookUp(word), known.command) << word;
    std::string upper = word;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(LookUp(upper), known.command) << upper;
    // An object whose format is still open knows no word.
    std::string padded = word + std::string(kLongestCommandWord, 'x');
    EXPECT_EQ(LookUpCommand(kNoWords, Bytes(padded), Length(word)), Command::kNone) << word;
  }
  // Catches a word added to only one of the two lists; the test above already looks up each
  // handwritten word in the real table.
  EXPECT_EQ(std::size(kObjectWordList), std::size(kKnownWords));
}

// The guess that lets the mirror branch early names each word's command in
// either case, so that every word takes its early branch; bytes that two
// commands' words begin with name none.
TEST(CommandWord, TheGuessNamesEachWordsCommandAndNoneWhereTwoShareIt) {
  for (const CommandWord& known : kObjectWordList) {
    std::string word = known.word;
    std::string upper = word;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(GuessCommand(kObjectWords, Bytes(word)), known.command) << word;
    EXPECT_EQ(GuessCommand(kObjectWords, Bytes(upper)), known.command) << upper;
  }
  // The two words agree in their first four bytes and differ only in length, with different
  // commands. Both tables are constexpr, so MakeCommandWords has to be able to build them at
  // compile time.
  static constexpr CommandWord kSharing[] = {{"abcd", Command::kVertex}, {"abcde", Command::kFace}};
  static constexpr CommandWords kSharingWords = MakeCommandWords(kSharing);
  // None, although "abcd" is itself a word of this table: the guess is given no length, so it
  // cannot tell the word from the beginning of "abcde".
  EXPECT_EQ(GuessCommand(kSharingWords, Bytes(std::string("abcd"))), Command::kNone);
  // The full lookup knows the length and still separates the two. The padding is repeated here
  // because LookUp is tied to kObjectWords.
  EXPECT_EQ(LookUpCommand(kSharingWords, Bytes(std::string("abcde") + std::string(kLongestCommandWord, 'x')), 5),
            Command::kFace);
}

TEST(CommandWord, MixedCaseAndNearWords) {
  EXPECT_EQ(LookUp("TranslateALL"), Command::kTranslate);
  EXPECT_EQ(LookUp("RotateAll"), Command::kRotate);
  EXPECT_EQ(LookUp("[MeshBuilder]"), Command::kMeshBuilder);
  EXPECT_EQ(LookUp("CreateMeshBuilder"), Command::kMeshBuilder);
  EXPECT_EQ(LookUp("ADDFACE2"), Command::kFace);
  EXPECT_EQ(LookUp("Cylinder"), Command::kCylinder);
  EXPECT_EQ(LookUp("CUBE"), Command::kCube);
  // Near misses: a letter too many or too few, a missing bracket, a length of zero. "AddVertex,"
  // and "face " show that the length passed has to stop before the separator, since the lookup
  // does not trim.
  for (const char* word : {"facet", "Translation", "fac", "face3", "addfaces", "vertexes", "Vertice",
                           "", "Shea", "[meshbuilder", "createmeshbuilders", "AddVertex,", "face "}) {
    EXPECT_EQ(LookUp(word), Command::kNone) << word;
  }
}

struct NameCase {
  const char* name;
  Format format;
};

// Only the last ending counts: "door.animated.b3d" is b3d and "wall.csv.gz" stays open. The dot is
// required, so "csv" decides nothing while ".csv" does, and a trailing space is part of the name.
TEST(ObjectFormat, ANameEndingInB3dCsvOrAnimatedDecides) {
  const NameCase cases[] = {
      {"wall.b3d", Format::kB3d},          {"WALL.B3D", Format::kB3d},
      {"Signal.B3d", Format::kB3d},        {"wall.csv", Format::kCsv},
      {"C:\\Route\\Mast.CSV", Format::kCsv}, {"objekte/zaun.cSv", Format::kCsv},
      {".csv", Format::kCsv},              {"", Format::kUndecided},
      {"-", Format::kUndecided},           {"/dev/stdin", Format::kUndecided},
      {"/dev/fd/63", Format::kUndecided},  {"CON", Format::kUndecided},
      {"wall.csv.gz", Format::kUndecided}, {"wall.b3d.bak", Format::kUndecided},
      {"wall.animated", Format::kAnimated}, {"wallcsv", Format::kUndecided},
      {"Tür.ANIMATED", Format::kAnimated}, {"door.Animated", Format::kAnimated},
      {".animated", Format::kAnimated},    {"animated", Format::kUndecided},
      {"door.animated.b3d", Format::kB3d}, {"door.animate", Format::kUndecided},
      {"csv", Format::kUndecided},         {"wall.csv ", Format::kUndecided},
  };
  for (const NameCase& c : cases) {
    std::string name = c.name;
    EXPECT_EQ(FormatOfName(Bytes(name), Length(name)), c.format) << "«" << name << "»";
  }
}

struct ChoiceCase {
  const char* source;
  const char* target;
  Format format;
};

// The target is asked only when the source's name leaves the format open, so "a.csv" to "b.b3d" is
// CSV. When neither name tells, the choice is left to the lines.
TEST(ObjectFormat, TheSourceDecidesThenTheTarget) {
  const ChoiceCase cases[] = {
      {"a.csv", "b.b3d", Format::kCsv},       // the source wins
      {"a.B3D", "b.csv", Format::kB3d},
      {"", "mirrored.csv", Format::kCsv},     // standard input
      {"/dev/stdin", "out.b3d", Format::kB3d},
      {"/dev/fd/63", "x.CSV", Format::kCsv},  // a process substitution
      {"a.csv.gz", "", Format::kUndecided},   // standard output
      {"object", "mirrored", Format::kUndecided},
  };
  for (const ChoiceCase& c : cases) {
    std::string source = c.source, target = c.target;
    EXPECT_EQ(ChooseFormat(Bytes(source), Length(source), Bytes(target), Length(target)), c.format)
        << "«" << source << "» to «" << target << "»";
  }
}

// Shared by the tests below. Fill replaces the line and Begin restarts the mirror, so no test
// depends on what an earlier one left.
LineBuffer g_line;
ObjectMirror g_mirror;

void Fill(LineBuffer& line, const std::string& text) {
  // AppendBytes adds to what the buffer holds, so without this the line before would stay in
  // front.
  line.Clear();
  line.AppendBytes(Bytes(text), Length(text));
}

struct JudgeCase {
  const char* line;
  Format format;
};

// What follows the word decides: a comma, even after blanks or a tab, means CSV, anything else
// b3d, whichever format the word belongs to. Thus "AddVertex 1,2,3" is b3d, and in "vertex;,1" the
// semicolon ends the word before the comma counts. Cylinder lines depend on their numbers too: 5
// and 25 decide, 8 does not.
TEST(ObjectFormat, TheFirstLineWhoseWordTheRulesChangeDecides) {
  const JudgeCase cases[] = {
      {"AddVertex, 1, 2, 3", Format::kCsv},  {"AddVertex,1", Format::kCsv},
      {"  addface ,0,1,2", Format::kCsv},    {"Vertex\t,1,2,3", Format::kCsv},
      {"Translate,5,0,0", Format::kCsv},     {"Vertex 1,2,3", Format::kB3d},
      {"AddVertex 1,2,3", Format::kB3d},     {"FACE 1,2,3", Format::kB3d},
      {"vertex", Format::kB3d},              {"vertex;,1", Format::kB3d},
      {"CreateMeshBuilder", Format::kUndecided}, {"[MeshBuilder]", Format::kUndecided},
      {"; AddVertex, 1", Format::kUndecided},    {"Translation, 1", Format::kUndecided},
      {"Color, 1, 2, 3", Format::kUndecided},    {"", Format::kUndecided},
      {"Load x.png", Format::kUndecided},
      {"[Object]", Format::kAnimated},           {" [include] ; parts", Format::kAnimated},
      {"[Sound]", Format::kUndecided},           {"Position = 1, 2, 3", Format::kUndecided},
      {"Cylinder 5,1,1,1", Format::kB3d},        {"Cylinder, 25, 1, 1, 1", Format::kCsv},
      {"Cylinder 8,1,1,1", Format::kUndecided},  {"Cube, 1, 1, 1", Format::kUndecided},
  };
  for (const JudgeCase& c : cases) {
    Fill(g_line, c.line);
    EXPECT_EQ(JudgeLine(g_line, 0).format, c.format) << "«" << c.line << "»";
  }
}

/// An object's lines through one mirror, the mirror as it is left after.
std::vector<std::string> MirrorLines(Format format, const std::vector<std::string>& lines) {
  // Forgets the format and the object found by the run before; otherwise an earlier object would
  // decide for this one.
  g_mirror.Begin(format);
  std::vector<std::string> written;
  for (const std::string& line : lines) {
    Fill(g_line, line);
    g_mirror.Mirror(g_line);
    // Mirror changes the line in place, so the result is copied out before the next Fill
    // overwrites it.
    written.emplace_back(reinterpret_cast<const char*>(g_line.Bytes()), static_cast<size_t>(g_line.Length()));
  }
  return written;
}

/// The same, each line as the run mirrors it where it lies in the source's
/// buffer: the fast way, where the first 64 bytes tell.
std::vector<std::string> MirrorLinesWhereTheyLie(Format format, const std::vector<std::string>& lines) {
  g_mirror.Begin(format);
  std::vector<std::string> written;
  for (const std::string& line : lines) {
    // MirrorTo may read beyond the line's end, so readable bytes have to follow it. The length
    // passed on is still that of the line alone.
    std::string in = line + std::string(kMirrorOverrun, ' ');
    std::vector<uint8_t> out(static_cast<size_t>(MirrorRoom(Length(line))));
    int length = g_mirror.MirrorTo(Bytes(in), Length(line), out, g_line);
    // The output has the room MirrorRoom asks for, which can be more than is used; only the
    // returned length belongs to the line.
    written.emplace_back(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(length));
  }
  return written;
}

TEST(ObjectMirror, LinesBeforeTheDecidingOneStay) {
  // "Translate, 1, 0" is the first line to decide, and it is itself mirrored, to -1. From then on
  // the object is CSV: "Vertex 1,2,3" stays because its word lacks the comma, and the face's
  // corners 0, 1, 2 come out as 2, 1, 0.
  EXPECT_EQ(MirrorLines(Format::kUndecided, {"\xEF\xBB\xBF; a wall", "CreateMeshBuilder", "Translate, 1, 0",
                                             "AddVertex, 1, 2, 3", "Vertex 1,2,3", "AddFace, 0, 1, 2"}),
            (std::vector<std::string>{"\xEF\xBB\xBF; a wall", "CreateMeshBuilder", "Translate, -1, 0",
                                      "AddVertex, -1, 2, 3", "Vertex 1,2,3", "AddFace, 2, 1, 0"}));
  EXPECT_EQ(g_mirror.ChosenFormat(), Format::kCsv);
  EXPECT_TRUE(g_mirror.FoundObject());

  // Lines before the one that decides are copied as they come.
  EXPECT_EQ(MirrorLines(Format::kUndecided, {"Scale 1,1,1", "Translation 1,2", "[MeshBuilder]",
                                             "vertex 1,2,3", "AddVertex, 1, 2, 3"}),
            (std::vector<std::string>{"Scale 1,1,1", "Translation 1,2", "[MeshBuilder]",
                                      "vertex -1,2,3", "AddVertex, 1, 2, 3"}));
  EXPECT_EQ(g_mirror.ChosenFormat(), Format::kB3d);
}

TEST(ObjectMirror, TheNamesDecisionHolds) {
  EXPECT_EQ(MirrorLines(Format::kB3d, {"AddVertex, 1, 2, 3", "Vertex 1,2,3"}),
            (std::vector<std::string>{"AddVertex, 1, 2, 3", "Vertex -1,2,3"}));
  // With an open format the first line would have chosen b3d; a format given to Begin is not
  // judged again.
  EXPECT_EQ(MirrorLines(Format::kCsv, {"Vertex 1,2,3", "Vertex, 1,2,3"}),
            (std::vector<std::string>{"Vertex 1,2,3", "Vertex, -1,2,3"}));
}

struct ObjectCase {
  const char* what;
  Format format;
  std::vector<std::string> lines;
  bool object;
};

// A mesh builder, vertex, face or animated section makes an object, but only in the form of the
// format in force. Placing commands alone do not, nor does an animated name without such a
// section. "CreateMeshBuilder" counts even while the format is still open.
TEST(ObjectMirror, KnowsWhetherTheSourceIsAnObject) {
  const ObjectCase cases[] = {
      {"a b3d mesh", Format::kB3d, {"[MeshBuilder]"}, true},
      {"a CSV mesh", Format::kCsv, {"; x", "CreateMeshBuilder"}, true},
      {"a mesh builder before the format is known", Format::kUndecided, {"CreateMeshBuilder"}, true},
      // A word a CSV line names, which as a b3d line's word it is not.
      {"a CSV mesh builder before the format is known", Format::kUndecided, {"CreateMeshBuilder, ; a wall"}, true},
      {"a face alone", Format::kCsv, {"AddFace, 0, 1, 2"}, true},
      {"a vertex alone", Format::kUndecided, {"\tVertex 1,2,3"}, true},
      {"an animated object", Format::kUndecided, {"[Object]", "States = a.csv, b.csv", "TranslateXFunction = 1"}, true},
      {"an animated object by its name", Format::kAnimated, {"; door", "[include]", "a.b3d"}, true},
      {"an animated object without a section", Format::kAnimated, {"Position = 1, 2, 3"}, false},
      {"a sound alone", Format::kUndecided, {"[Sound]", "Position = 1, 2, 3"}, false},
      {"a route", Format::kUndecided, {"With Track", "Rail 0; 2; 3.8", ".Ground 1"}, false},
      {"a texture list", Format::kUndecided, {"wall.png", "roof.bmp"}, false},
      {"only placing commands", Format::kB3d, {"Translate 1,2,3", "Rotate 0,1,0,90"}, false},
      {"b3d lines in a CSV object", Format::kCsv, {"Vertex 1,2,3", "Face 0,1,2"}, false},
      {"CSV lines in a b3d object", Format::kB3d, {"AddVertex,1,2,3", "AddFace,0,1,2"}, false},
      {"nothing", Format::kUndecided, {}, false},
  };
  for (const ObjectCase& c : cases) {
    std::vector<std::string> written = MirrorLines(c.format, c.lines);
    // Read before the next call, because MirrorLinesWhereTheyLie begins the same mirror again.
    // Both ways have to give equal lines and the same answer.
    EXPECT_EQ(g_mirror.FoundObject(), c.object) << c.what;
    EXPECT_EQ(MirrorLinesWhereTheyLie(c.format, c.lines), written) << c.what;
    EXPECT_EQ(g_mirror.FoundObject(), c.object) << c.what << ", where the lines lie";
  }
}

}  // namespace
}  // namespace b3d
