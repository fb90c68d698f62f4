// Whole objects through the line files and the line rules, read back by a
// strict b3d reader: the target must be the source's mirror image.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../b3d_reader.h"
#include "fake_files.h"
#include "conversion_run.h"
#include "test_text.h"
#include "wide_units.h"

namespace b3d {
namespace {

using testing::FakeFiles;
using testing::IsMirrorImage;
using testing::IsValidObject;
using testing::Spelling;
using testing::Text;

// Takes the whole source as bytes and returns the whole target. A small bytes_per_read cuts lines
// across reads, which must not change the result.
std::string MirrorObject(const std::string& source, Format format, int bytes_per_read = 128) {
  return testing::ConvertedInMemory(source, format, bytes_per_read);
}

/// Objects as people write them, by hand and by exporters, in either
/// format: any line end, a byte-order mark, comments, command words in any
/// case and either spelling, blanks before them, aligned and signed numbers,
/// normals, Face2, aligned and comma-ended index lists, placing commands.
class ObjectGenerator {
 public:
  // The seed and the spelling fix the whole sequence of objects, so a failing one can be produced
  // again by asking for the same number of objects.
  ObjectGenerator(uint32_t seed, Spelling spelling) : seed_(seed), csv_(spelling == Spelling::kCsv) {}

  // Each mesh lists its vertices before its faces, and the faces are told how many there are, so
  // every index names an existing vertex. One line end is chosen for the whole object, and one
  // object in three starts with a byte-order mark.
  std::string Object() {
    static const char* kEnds[] = {"\r\n", "\n", "\r"};
    const char* end = kEnds[Next(3)];
    std::string text = Next(3) == 0 ? "\xEF\xBB\xBF" : "";
    int meshes = 1 + Next(3);
    for (int m = 0; m < meshes; ++m) {
      if (Next(2)) text += std::string("; part ") + std::to_string(m) + end;
      text += Indent() + (csv_ ? Pick({"CreateMeshBuilder", "createmeshbuilder", "CreateMeshBuilder ; mesh",
                                       "[MeshBuilder]"})
                               : Pick({"[MeshBuilder]", "[meshbuilder]", "[MeshBuilder] ; mesh",
                                       "CreateMeshBuilder"})) + end;
      // Three to twelve vertices, so even the smallest mesh has enough for a triangle.
      int vertices = 3 + Next(10);
      for (int v = 0; v < vertices; ++v) text += VertexLine() + end;
      int faces = 1 + Next(6);
      for (int f = 0; f < faces; ++f) text += FaceLine(vertices) + end;
      int others = Next(5);
      for (int o = 0; o < others; ++o) text += OtherLine() + end;
      if (Next(3) == 0) text += end;  // an empty line
    }
    return text;
  }

 private:
  // Gives 0 to below - 1. The argument must be above zero, because it is the divisor, and well
  // under 65536, because just 16 bits of the seed are used.
  int Next(int below) {
    seed_ = seed_ * 1103515245u + 12345u;
    return static_cast<int>((seed_ >> 16) % static_cast<uint32_t>(below));
  }
  // The list must not be empty. Listing a choice several times makes it more likely, which the
  // callers use to keep plain forms frequent.
  std::string Pick(std::initializer_list<const char*> choices) {
    return *(choices.begin() + Next(static_cast<int>(choices.size())));
  }
  // A word in any letter case, now and then.
  std::string AnyCase(std::string word) {
    // One draw serves the whole word: one in six is all capitals, one in six all small, and the
    // others stay as given.
    int how = Next(6);
    for (char& c : word) {
      if (how == 0) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (how == 1) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return word;
  }
  std::string Indent() { return Pick({"", "", "", "", " ", "  ", "\t", "    "}); }
  // The command word and what separates it from the first argument.
  std::string Head(std::initializer_list<const char*> b3d_words, std::initializer_list<const char*> csv_words) {
    std::string word = AnyCase(csv_ ? Pick(csv_words) : Pick(b3d_words));
    // Static, so the pointer from c_str stays valid while Pick copies from it. The 22 blanks
    // imitate arguments aligned in a column.
    static const std::string kAligned(22, ' ');
    std::string gap = csv_ ? Pick({",", ",", ", ", " ,", "\t,\t", ",  "})
                           : Pick({" ", " ", "  ", "\t", kAligned.c_str()});
    return Indent() + word + gap;
  }
  // Covers the three sign cases of the toggle, with half of the numbers unsigned. The value may be
  // zero, so "-0" and "+0" occur too.
  std::string Number() {
    std::string sign = Pick({"", "", "-", "+"});
    std::string digits = std::to_string(Next(100));
    if (Next(2)) digits += "." + std::to_string(Next(1000));
    return sign + digits;
  }
  std::string Gap() { return Pick({"", "", " ", "  ", "\t"}); }
  // One line in four gets a comment. Some contain digits, commas or a minus, the very characters
  // the rules act on before the semicolon.
  std::string Comment() { return Next(4) == 0 ? Gap() + Pick({";", "; note", ";0", ";x,y,-z"}) : ""; }
  // Blanks are placed after the commas but not before the first number, as Head has already
  // written that gap.
  std::string Numbers(int count) {
    std::string list;
    for (int i = 0; i < count; ++i) list += (i ? "," + Gap() : "") + Number();
    return list;
  }
  // A third of the vertices have six numbers, the last three being a normal, so the fourth
  // argument must change its sign as well. A closing comma adds an empty seventh or fourth
  // argument, which has nothing to toggle.
  std::string VertexLine() {
    std::string list = Numbers(Next(3) == 0 ? 6 : 3);
    if (Next(6) == 0) list += ",";
    return Head({"Vertex", "vertex", "AddVertex"}, {"AddVertex", "Vertex"}) + list + Comment();
  }
  // Three to eight corners, drawn independently, so an index may occur twice. One list in four
  // ends in one or two commas, and these must stay at the end when the values are reversed.
  std::string FaceLine(int vertices) {
    int corners = 3 + Next(6);
    std::string list;
    for (int i = 0; i < corners; ++i) {
      list += (i ? Pick({",", ",", ", ", " ,", ",\t", " , "}) : "") + std::to_string(Next(vertices));
    }
    if (Next(4) == 0) list += Pick({",", ",,", ", "});
    return Head({"Face", "Face2", "face", "AddFace"}, {"AddFace", "AddFace2", "Face2"}) + list + Comment();
  }
  // The number counts fit the commands: four for a rotation, three for the axis and one for the
  // angle, and seven for a shear, whose first and fourth are toggled. The remaining kinds have no
  // sign or list to change.
  std::string OtherLine() {
    switch (Next(6)) {
      case 0: return Head({"Translate", "TranslateAll"}, {"Translate", "TranslateAll"}) + Numbers(3) + Comment();
      case 1: return Head({"Rotate", "RotateAll"}, {"Rotate", "RotateAll"}) + Numbers(4) + Comment();
      case 2: return Head({"Shear", "ShearAll"}, {"Shear", "ShearAll"}) + Numbers(7) + Comment();
      case 3: return Head({"Scale", "ScaleAll", "Mirror", "Cube", "Cylinder"},
                          {"Scale", "ScaleAll", "Mirror", "Cube", "Cylinder"}) + Numbers(3) + Comment();
      case 4: return Head({"Color", "SetColor"}, {"SetColor"}) + std::to_string(Next(256)) + ",20,30" + Comment();
      default:
        return csv_ ? Pick({"; a comment, 1,2,3", "SetTextureCoordinates, 0, 0.5, 1", "LoadTexture, wall.png"})
                    : Pick({"; a comment, 1,2,3", "Coordinates 0,0.5,1", "LoadTexture wall.png"});
    }
  }

  uint32_t seed_;
  bool csv_;
};

TEST(MirrorObject, GeneratedObjectsComeOutAsTheirMirrorImage) {
  for (Spelling spelling : {Spelling::kB3d, Spelling::kCsv}) {
    Format format = spelling == Spelling::kCsv ? Format::kCsv : Format::kB3d;
    // A new generator with the same seed for each spelling, so a failure in one does not shift the
    // objects of the other.
    ObjectGenerator generator(2026, spelling);
    for (int i = 0; i < 400; ++i) {
      std::string source = generator.Object();
      // Checked before the conversion, so that a mistake in the generator is not mistaken for one
      // in the mirror.
      ASSERT_TRUE(IsValidObject(source, spelling)) << source;
      // Half of them as the names decide, half as their first lines do.
      Format given = i % 4 < 2 ? format : Format::kUndecided;
      // Even rounds read 1 to 127 bytes at a time, odd ones 128. As the format changes every
      // second round, known and undecided formats each meet both kinds of read.
      std::string target = MirrorObject(source, given, i % 2 ? 128 : 1 + i % 127);
      ASSERT_TRUE(IsMirrorImage(source, target, spelling)) << source << "\n--- became ---\n" << target;
      ASSERT_TRUE(IsValidObject(target, spelling)) << target;
      // Compares with the target, not with the source's bytes: line ends become CR LF and a plus
      // may be gone after two passes, so the text need not return exactly.
      ASSERT_TRUE(IsMirrorImage(target, MirrorObject(target, given), spelling)) << "mirrored twice: " << target;
    }
  }
}

TEST(MirrorObject, TheReaderCatchesWhatTheOldRulesGotWrong) {
  // A check that cannot fail proves nothing: each case is a fault it must see.
  struct Fault {
    const char* source;
    const char* target;
    Spelling spelling;
  };
  // Each target departs from the true image in one respect, such as a lost Face2, a list reversed
  // in part, a normal left alone, a sign not toggled or a line ended by LF instead of CR LF. A new
  // rule in the reader deserves a case here.
  const Fault faults[] = {
      {"Face2 0,1,2\n", "face 2,1,0\r\n", Spelling::kB3d},
      {"face 0,1,2,3,4\n", "face 3,4,2,1,0\r\n", Spelling::kB3d},
      {"Translate 1,0,0\n", "Translate 1,0,0\r\n", Spelling::kB3d},
      {"TranslateALL 1,0,0\n", "TranslateALL 1,0,0\r\n", Spelling::kB3d},
      {"Vertex  -1.8,0,0\n", "Vertex - -1.8,0,0\r\n", Spelling::kB3d},
      {"vertex 1,2,3,1,0,0\n", "vertex -1,2,3,1,0,0\r\n", Spelling::kB3d},
      {"face 0,1,2,3,\n", "face 0,,1,2,3\r\n", Spelling::kB3d},
      {"Face ,1,2,3\n", "Face 3,2,1,\r\n", Spelling::kB3d},
      {"vertex 1,2,3\n", "vertex -1,2,3\n", Spelling::kB3d},
      {"\xEF\xBB\xBFVertex 1,2,3\n", "\xEF\xBB\xBFVertex 1,2,3\r\n", Spelling::kB3d},
      {"  Vertex 1,2,3\n", "  Vertex 1,2,3\r\n", Spelling::kB3d},
      {"AddVertex, 1, 2, 3\n", "AddVertex, 1, 2, 3\r\n", Spelling::kCsv},
      {"AddFace, 0, 1, 2\n", "AddFace, 0, 1, 2\r\n", Spelling::kCsv},
      {"RotateAll, 0, 1, 1, 90\n", "RotateAll, 0, -1, 1, 90\r\n", Spelling::kCsv},
  };
  for (const Fault& fault : faults) {
    EXPECT_FALSE(IsMirrorImage(fault.source, fault.target, fault.spelling)) << fault.source;
  }
}

// The examples' folder is known where the tests run beside the sources.
#ifdef B3D_EXAMPLES
TEST(MirrorObject, EveryExampleIsValidAndComesOutAsItsMirrorImage) {
  int b3d = 0, csv = 0;
  bool lf_only = false;
  for (const auto& entry : std::filesystem::directory_iterator(B3D_EXAMPLES)) {
    std::string extension = entry.path().extension().string();
    // Other files in the folder are skipped. The comparison is exact, so an extension in capitals
    // is skipped too.
    if (extension != ".b3d" && extension != ".csv") continue;
    SCOPED_TRACE(entry.path().filename().string());
    Spelling spelling = extension == ".csv" ? Spelling::kCsv : Spelling::kB3d;
    ++(spelling == Spelling::kCsv ? csv : b3d);
    // Binary mode keeps CR, LF and any byte-order mark as they are in the file; text mode would
    // translate line ends on some platforms.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string file = bytes.str();
    // An example in UTF-16 is read, and its target compared, as UTF-8 text.
    bool wide = file.compare(0, 2, "\xFF\xFE") == 0;
    std::string source = file;
    if (wide) {
      ASSERT_TRUE(testing::FromUnits(TextEncoding::kUtf16Le, file.substr(2), source));
    }
    // Stays true once any example without a CR has been seen. It looks at the decoded text, so
    // UTF-16 examples count as well.
    lf_only = lf_only || source.find('\r') == std::string::npos;
    EXPECT_TRUE(IsValidObject(source, spelling));
    // Each example is converted once with the format from its name and once with the format left
    // for its first lines to decide; both must give a mirror image.
    for (Format format : {spelling == Spelling::kCsv ? Format::kCsv : Format::kB3d, Format::kUndecided}) {
      // The file's own bytes go in, not the decoded text, so a UTF-16 example also tests the
      // decoding and encoding of the run.
      std::string target = MirrorObject(file, format);
      if (wide) {
        ASSERT_EQ(target.substr(0, 2), "\xFF\xFE");
        // The two bytes of the mark are cut off before decoding. substr makes a copy, so target
        // can serve as both source and result.
        ASSERT_TRUE(testing::FromUnits(TextEncoding::kUtf16Le, target.substr(2), target));
      }
      EXPECT_TRUE(IsMirrorImage(source, target, spelling)) << target;
      EXPECT_TRUE(IsValidObject(target, spelling));
    }
  }
  // A wrong or empty folder would otherwise pass without checking a single file.
  EXPECT_GE(b3d, 2);
  EXPECT_GE(csv, 1);
  EXPECT_TRUE(lf_only) << "one example has LF line ends";
}
#endif

}  // namespace
}  // namespace b3d
