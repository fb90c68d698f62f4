// Whole objects through the line files and the line rules, read back by a
// strict b3d reader: the target must be the source's mirror image.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../b3d_reader.h"
#include "fake_files.h"
#include "files/line_file.h"
#include "mirror/object_mirror.h"
#include "test_text.h"

namespace b3d {
namespace {

using testing::FakeFiles;
using testing::IsMirrorImage;
using testing::IsValidObject;
using testing::Text;

/// The run's conversion loop over files in memory.
std::string MirrorObject(const std::string& source, int bytes_per_read = 128) {
  FakeFiles files;
  files.source = source;
  files.bytes_per_read = bytes_per_read;
  IoStatus io;
  LineFile in(files, io), out(files, io);
  in.Bind(Text("in.b3d"));
  in.OpenForReading();
  out.Bind(Text("out.b3d"));
  out.Create(&in);
  LineText line;
  static LineBuffer mirrored;
  static ObjectMirror mirror;
  mirror.Begin(Format::kUndecided);
  while (!in.AtEnd() && io.last_io_error == 0) {
    in.ReadLine(line);
    mirrored.Clear();
    mirrored.AppendBytes(line.Bytes(), line.Length());
    mirror.Mirror(mirrored);
    out.WriteLine(LineText::FromBytes(mirrored.Bytes(), mirrored.Length()));
  }
  in.Close();
  out.Close();
  EXPECT_EQ(io.last_io_error, 0);
  return files.target;
}

/// Objects as people write them, by hand and by exporters: any line end,
/// comments, aligned and signed numbers, normals, Face2, long and
/// comma-ended index lists, placing commands.
class ObjectGenerator {
 public:
  explicit ObjectGenerator(uint32_t seed) : seed_(seed) {}

  std::string Object() {
    static const char* kEnds[] = {"\r\n", "\n", "\r"};
    const char* end = kEnds[Next(3)];
    std::string text;
    int meshes = 1 + Next(3);
    for (int m = 0; m < meshes; ++m) {
      if (Next(2)) text += std::string("; part ") + std::to_string(m) + end;
      text += Pick({"[MeshBuilder]", "[meshbuilder]", "[MeshBuilder] ; mesh"}) + end;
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
  int Next(int below) {
    seed_ = seed_ * 1103515245u + 12345u;
    return static_cast<int>((seed_ >> 16) % static_cast<uint32_t>(below));
  }
  std::string Pick(std::initializer_list<const char*> choices) {
    return *(choices.begin() + Next(static_cast<int>(choices.size())));
  }
  std::string Number() {
    std::string sign = Pick({"", "", "-", "+"});
    std::string digits = std::to_string(Next(100));
    if (Next(2)) digits += "." + std::to_string(Next(1000));
    return sign + digits;
  }
  std::string Gap() { return Pick({"", "", " ", "  ", "\t"}); }
  std::string Comment() { return Next(4) == 0 ? Gap() + Pick({";", "; note", ";0", ";x,y,-z"}) : ""; }
  std::string Numbers(int count) {
    std::string list;
    for (int i = 0; i < count; ++i) list += (i ? "," + Gap() : "") + Number();
    return list;
  }
  std::string VertexLine() {
    std::string head = Pick({"vertex ", "Vertex ", "Vertex  ", "vertex\t"});
    std::string list = Numbers(Next(3) == 0 ? 6 : 3);
    if (Next(6) == 0) list += ",";
    return head + list + Comment();
  }
  std::string FaceLine(int vertices) {
    std::string head = Pick({"face ", "Face ", "Face2 ", "face2 ", "Face2\t", "Face  "});
    int corners = 3 + Next(6);
    std::string list;
    for (int i = 0; i < corners; ++i) {
      list += (i ? Pick({",", ",", ", ", " ,"}) : "") + std::to_string(Next(vertices));
    }
    if (Next(4) == 0) list += Pick({",", ",,", ", "});
    return head + list + Comment();
  }
  std::string OtherLine() {
    switch (Next(6)) {
      case 0: return Pick({"Translate ", "translate ", "TranslateAll ", "translateall\t"}) + Numbers(3) + Comment();
      case 1: return Pick({"Rotate ", "rotate ", "RotateAll ", "rotateall "}) + Numbers(4) + Comment();
      case 2: return Pick({"Shear ", "shear ", "ShearAll ", "shearall "}) + Numbers(7) + Comment();
      case 3: return Pick({"Scale ", "ScaleAll ", "Mirror ", "Cube ", "Cylinder "}) + Numbers(3) + Comment();
      case 4: return Pick({"Color ", "SetColor "}) + std::to_string(Next(256)) + ",20,30" + Comment();
      default: return Pick({"; a comment, 1,2,3", "Coordinates 0,0.5,1", "LoadTexture wall.png"});
    }
  }

  uint32_t seed_;
};

TEST(MirrorObject, GeneratedObjectsComeOutAsTheirMirrorImage) {
  ObjectGenerator generator(2026);
  for (int i = 0; i < 400; ++i) {
    std::string source = generator.Object();
    ASSERT_TRUE(IsValidObject(source)) << source;
    std::string target = MirrorObject(source, i % 2 ? 128 : 1 + i % 127);
    ASSERT_TRUE(IsMirrorImage(source, target)) << source << "\n--- became ---\n" << target;
    ASSERT_TRUE(IsValidObject(target)) << target;
    ASSERT_TRUE(IsMirrorImage(target, MirrorObject(target))) << "mirrored twice: " << target;
  }
}

TEST(MirrorObject, TheReaderCatchesWhatTheOldRulesGotWrong) {
  // A check that cannot fail proves nothing: each pair is a fault it must see.
  const std::pair<const char*, const char*> faults[] = {
      {"Face2 0,1,2\n", "face 2,1,0\r\n"},
      {"face 0,1,2,3,4\n", "face 3,4,2,1,0\r\n"},
      {"Translate 1,0,0\n", "Translate 1,0,0\r\n"},
      {"Vertex  -1.8,0,0\n", "Vertex - -1.8,0,0\r\n"},
      {"vertex 1,2,3,1,0,0\n", "vertex -1,2,3,1,0,0\r\n"},
      {"face 0,1,2,3,\n", "face 0,,1,2,3\r\n"},
      {"vertex 1,2,3\n", "vertex -1,2,3\n"},
  };
  for (const auto& [source, target] : faults) {
    EXPECT_FALSE(IsMirrorImage(source, target)) << source;
  }
}

// The examples' folder is known where the tests run beside the sources.
#ifdef B3D_EXAMPLES
TEST(MirrorObject, EveryExampleIsValidAndComesOutAsItsMirrorImage) {
  int examples = 0;
  bool lf_only = false;
  for (const auto& entry : std::filesystem::directory_iterator(B3D_EXAMPLES)) {
    if (entry.path().extension() != ".b3d") continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string source = bytes.str();
    ++examples;
    lf_only = lf_only || source.find('\r') == std::string::npos;
    EXPECT_TRUE(IsValidObject(source));
    std::string target = MirrorObject(source);
    EXPECT_TRUE(IsMirrorImage(source, target)) << target;
    EXPECT_TRUE(IsValidObject(target));
  }
  EXPECT_GE(examples, 2);
  EXPECT_TRUE(lf_only) << "one example has LF line ends";
}
#endif

}  // namespace
}  // namespace b3d
