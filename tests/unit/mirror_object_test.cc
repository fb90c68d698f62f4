// Whole objects through the line files and the line rules, read back by a
// strict b3d reader: the target must be the source's mirror image.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "../b3d_reader.h"
#include "fake_files.h"
#include "files/line_file.h"
#include "mirror/mirror_line.h"
#include "test_text.h"

namespace b3d {
namespace {

using testing::B3dCommand;
using testing::FakeFiles;
using testing::ReadB3d;
using testing::StrictIndex;
using testing::StrictNumber;
using testing::Text;

/// The run's conversion loop over files in memory.
std::string MirrorObject(const std::string& source, int bytes_per_read = 128) {
  FakeFiles files;
  files.source = source;
  files.bytes_per_read = bytes_per_read;
  uint16_t error = 0;
  LineFile in(files, error), out(files, error);
  in.Bind(Text("in.b3d"));
  in.OpenForReading();
  out.Bind(Text("out.b3d"));
  out.Create(&in);
  LineText line;
  FaceSlots slots;
  while (!in.AtEnd() && error == 0) {
    in.ReadLine(line);
    slots.Empty();
    MirrorLine(line, slots);
    out.WriteLine(line);
  }
  in.Close();
  out.Close();
  EXPECT_EQ(error, 0);
  return files.target;
}

// The arguments (counted from 0) that change sign in a mirror at x = 0.
const std::map<std::string, std::set<size_t>> kNegated = {
    {"vertex", {0, 3}},      {"translate", {0}}, {"translateall", {0}}, {"rotate", {1, 2}},
    {"rotateall", {1, 2}},   {"shear", {0, 3}},  {"shearall", {0, 3}},
};

::testing::AssertionResult SameArgument(const B3dCommand& from, const B3dCommand& to, size_t i) {
  const std::string& a = from.arguments[i];
  const std::string& b = to.arguments[i];
  auto negated = kNegated.find(from.word);
  if (negated == kNegated.end() || negated->second.count(i) == 0 || a.empty()) {
    if (a == b) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "argument " << i + 1 << " «" << a << "» became «" << b << "»";
  }
  auto x = StrictNumber(a), y = StrictNumber(b);
  if (!x) return ::testing::AssertionFailure() << "source argument «" << a << "» is no number";
  if (!y) return ::testing::AssertionFailure() << "argument " << i + 1 << " «" << a << "» became «" << b << "», no number";
  if (*y == -*x) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "argument " << i + 1 << " «" << a << "» became «" << b << "»";
}

::testing::AssertionResult ReversedFace(const B3dCommand& from, const B3dCommand& to) {
  std::vector<std::string> reversed(from.arguments.rbegin(), from.arguments.rend());
  for (const std::string& index : to.arguments) {
    if (!StrictIndex(index)) return ::testing::AssertionFailure() << "index «" << index << "» in the target";
  }
  if (to.arguments == reversed) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the face list is not reversed";
}

/// The target is the source mirrored at x = 0, as a reader sees both, and
/// every target line ends in CR LF.
::testing::AssertionResult IsMirrorImage(const std::string& source, const std::string& target) {
  for (size_t i = 0; i < target.size(); ++i) {
    bool cr_lf = target[i] == '\r' && i + 1 < target.size() && target[i + 1] == '\n';
    if (cr_lf) ++i;
    else if (target[i] == '\r' || target[i] == '\n') return ::testing::AssertionFailure() << "a line end other than CR LF";
  }
  std::vector<B3dCommand> from = ReadB3d(source), to = ReadB3d(target);
  if (from.size() != to.size()) {
    return ::testing::AssertionFailure() << from.size() << " commands became " << to.size();
  }
  for (size_t n = 0; n < from.size(); ++n) {
    const B3dCommand& a = from[n];
    const B3dCommand& b = to[n];
    auto where = [&] { return ::testing::AssertionFailure() << "line " << a.line << ": "; };
    if (a.word != b.word) return where() << "«" << a.word << "» became «" << b.word << "»";
    if (a.word == "face" || a.word == "face2") {
      auto reversed = ReversedFace(a, b);
      if (!reversed) return where() << reversed.message();
      continue;
    }
    if (a.arguments.size() != b.arguments.size()) return where() << "the number of arguments changed";
    for (size_t i = 0; i < a.arguments.size(); ++i) {
      auto same = SameArgument(a, b, i);
      if (!same) return where() << same.message();
    }
  }
  return ::testing::AssertionSuccess();
}

/// A valid object: every command known, in a [MeshBuilder], its numbers
/// strict, every face of at least three indices that name vertices of its
/// own mesh, counted from 0.
::testing::AssertionResult IsValidObject(const std::string& text) {
  const std::set<std::string> numbers_only = {
      "vertex", "translate", "translateall", "rotate", "rotateall", "shear", "shearall",
      "scale",  "scaleall",  "mirror",       "mirrorall", "cube",   "cylinder", "color",
      "setcolor", "emissivecolor", "setemissivecolor", "transparentcolor", "settransparentcolor"};
  int vertices = -1;
  for (const B3dCommand& c : ReadB3d(text)) {
    auto where = [&] { return ::testing::AssertionFailure() << "line " << c.line << ": "; };
    if (c.word == "[meshbuilder]") {
      vertices = 0;
      continue;
    }
    if (vertices < 0) return where() << "«" << c.word << "» outside a [MeshBuilder]";
    if (c.word == "vertex") ++vertices;
    if (c.word == "face" || c.word == "face2") {
      if (c.arguments.size() < 3) return where() << "a face of fewer than three corners";
      for (const std::string& a : c.arguments) {
        auto index = StrictIndex(a);
        if (!index || *index >= vertices) return where() << "index «" << a << "»";
      }
    } else if (numbers_only.count(c.word) != 0) {
      for (const std::string& a : c.arguments) {
        if (!a.empty() && !StrictNumber(a)) return where() << "«" << a << "» is no number";
      }
    } else if (c.word != "coordinates" && c.word != "load" && c.word != "loadtexture") {
      return where() << "unknown command «" << c.word << "»";
    }
  }
  return ::testing::AssertionSuccess();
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

}  // namespace
}  // namespace b3d
