// The lines the rules add, through the whole conversion: the turn after an
// odd cylinder, the direction lines of an animated object; and what the
// conversion tells its watcher of the lines it cannot mirror exactly.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../b3d_reader.h"
#include "../mesh_builder.h"
#include "app/conversion.h"
#include "fake_files.h"
#include "wide_units.h"

namespace b3d {
namespace {

using testing::FakeFiles;
using testing::IsMirroredMesh;
using testing::IsMirrorImage;
using testing::Spelling;

// Turns the watcher calls into strings in call order, so one vector comparison checks which
// notices came, for which lines and in what sequence.
class Recorder final : public ConversionWatcher {
 public:
  std::vector<std::string> told;
  void OnLongLine(uint64_t n) override { told.push_back(std::to_string(n) + ": long"); }
  void OnEarlyCtrlZ(uint64_t n) override { told.push_back(std::to_string(n) + ": Ctrl-Z"); }
  // The key comes as a pointer with a length, so exactly `length` bytes are copied; the string in
  // `told` then stays usable after the call.
  void OnNotMirrored(uint64_t n, const uint8_t* key, int length) override {
    told.push_back(std::to_string(n) + ": " + std::string(reinterpret_cast<const char*>(key), static_cast<size_t>(length)));
  }
  void OnTurnedCornersNamed(uint64_t n) override { told.push_back(std::to_string(n) + ": turned corners"); }
  void OnCylinderNotExact(uint64_t n) override { told.push_back(std::to_string(n) + ": not exact"); }
  // Dropped on purpose from `told`: object names are no warning, so a test whose source has States
  // lines still compares `told` with its warnings alone.
  void OnObjectsNamed(uint64_t, const uint8_t*, int, int) override {}
};

struct Converted {
  std::string target;
  std::vector<std::string> told;
  Format format = Format::kUndecided;
};

// Runs one conversion in memory from start to end. An empty `name` leaves only the text to choose
// the format by; tests pass odd sizes such as 61 or 7 as `bytes_per_read` to show that the result
// does not depend on them.
Converted Convert(const std::string& source, const std::string& name, int bytes_per_read = 128) {
  FakeFiles files;
  files.source = source;
  files.bytes_per_read = bytes_per_read;
  auto conversion = std::make_unique<Conversion>(files);
  Recorder recorder;
  conversion->WatchWith(recorder);
  const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
  conversion->ChooseFormat(bytes, static_cast<int>(name.size()), nullptr, 0);
  // `bytes` points into `name`, which outlives the local `conversion`, so a binding that keeps the
  // pointer stays valid until the files are closed.
  conversion->Source().BindWithoutCopy(bytes, static_cast<int>(name.size()), host::NameEncoding::kUtf8);
  conversion->Target().BindWithoutCopy(reinterpret_cast<const uint8_t*>("out"), 3, host::NameEncoding::kUtf8);
  // The && chain fixes the order and skips what follows a failed step. It is EXPECT rather than
  // ASSERT because ASSERT returns without a value, which a function returning Converted cannot do.
  EXPECT_TRUE(conversion->OpenSource() && conversion->CreateTarget() && conversion->Convert() &&
              conversion->CloseFiles());
  return {files.target, recorder.told, conversion->ChosenFormat()};
}

// Expects LF alone: a CR already in the text would stay and give CR CR LF. Expected targets pass
// through it because the conversion ends lines with CR LF even where the source has LF.
std::string WithCrLf(const std::string& lf) {
  std::string out;
  for (char c : lf) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

TEST(AddedLines, OddCylindersAreTurnedIntoTheirMirrorImageEvenOnesNeedNothing) {
  // The odd counts need an added turn; 8 is the even case, which must come out without one.
  for (int sides : {3, 5, 8, 25}) {
    for (bool csv : {false, true}) {
      Spelling spelling = csv ? Spelling::kCsv : Spelling::kB3d;
      // As route builders write them: a cylinder first, moved and turned
      // after, a second mesh builder, comments and any case.
      std::string source =
          csv ? "; a post\r\nCreateMeshBuilder\r\ncylinder, " + std::to_string(sides) +
                    ", 0.425, 0.425, 0.1 ; a wheel\r\nRotate, 0, 0, 1, 90\r\nTranslateAll, -1.5, 0.5, 0\r\n"
                    "CreateMeshBuilder\r\nAddVertex, -1, 0, 0\r\nAddVertex, -1, 1, 0\r\nAddVertex, -2, 1, 0\r\n"
                    "AddFace, 0, 1, 2\r\n"
              : "[MeshBuilder]\nCylinder " + std::to_string(sides) +
                    ",0.04,0.04,2\nTranslate -0.8,1,0.2\n[meshbuilder]\nVertex 1,0,0\nVertex 1,1,0\n"
                    "Vertex 2,1,0\nFace 0,1,2\n";
      std::string name = csv ? "in.csv" : "in.b3d";
      // "in" has no extension, so the format has to be found from the text itself, with the same
      // result.
      for (const std::string& given : {name, std::string("in")}) {
        Converted out = Convert(source, given, 61);
        SCOPED_TRACE(std::to_string(sides) + (csv ? " CSV " : " b3d ") + given);
        EXPECT_TRUE(IsMirroredMesh(source, out.target, spelling)) << out.target;
        EXPECT_TRUE(IsMirrorImage(source, out.target, spelling)) << out.target;
        // Counts turns about the Y axis. The comma pattern finds the CSV spelling, the space
        // pattern the b3d one, and a line matches only one of them, so none counts twice.
        auto turns = [](const std::string& text) {
          int count = 0;
          for (size_t at = text.find(",0,1,0,"); at != std::string::npos; at = text.find(",0,1,0,", at + 1)) ++count;
          for (size_t at = text.find(" 0,1,0,"); at != std::string::npos; at = text.find(" 0,1,0,", at + 1)) ++count;
          return count;
        };
        // One more turn than the source for 3, 5 and 25 sides, none for 8.
        EXPECT_EQ(turns(out.target) - turns(source), sides % 2) << out.target;
        EXPECT_TRUE(out.told.empty());
        // Mirrored twice, the object is itself again.
        EXPECT_TRUE(IsMirroredMesh(out.target, Convert(out.target, given).target, spelling));
      }
    }
  }
  // The line, as it stands in the target.
  EXPECT_EQ(Convert("[MeshBuilder]\nCylinder 5,1,1,2\n", "a.b3d").target,
            "[MeshBuilder]\r\nCylinder 5,1,1,2\r\nRotate 0,1,0,36\r\n");
  // The turn is half the angle between two sides: 180 / 7 = 25.714286 to six decimals, as 180 / 5
  // = 36 above. The source's last line has no line end, so one must be written before the added
  // line.
  EXPECT_EQ(Convert("CreateMeshBuilder\r\nCylinder,7,1,1,2", "a.csv").target,
            "CreateMeshBuilder\r\nCylinder,7,1,1,2\r\nRotate,0,1,0,25.714286\r\n");
}

TEST(AddedLines, ACylinderAfterOtherVerticesAndCornersNamedAfterATurnAreTold) {
  // Cylinder 5 makes corners 0 to 9, so the Vertex after it is corner 10. Lines naming a corner
  // below 10 are told and keep their numbers; Face 11,10,10 names none and is simply reversed.
  // Cylinder 9 and Cylinder 3 follow other vertices, which a Rotate would turn as well, so none is
  // added and they are told as not exact.
  std::string source =
      "[MeshBuilder]\nCylinder 5,1,1,2\nFace 0,2,4\nVertex 1,0,0\nFace 10,11,0\nFace 11,10,10\n"
      "Coordinates 3,0.5,0.5\nCoordinates 10,0,0\nCylinder 9,1,1,1\n"
      "[MeshBuilder]\nCube 1,1,1\nCylinder 3,1,1,1\nFace 0,1,2\n";
  Converted out = Convert(source, "in.b3d");
  EXPECT_EQ(out.target, WithCrLf("[MeshBuilder]\nCylinder 5,1,1,2\nRotate 0,1,0,36\nFace 0,2,4\n"
                                 "Vertex -1,0,0\nFace 10,11,0\nFace 10,10,11\nCoordinates 3,0.5,0.5\n"
                                 "Coordinates 10,0,0\nCylinder 9,1,1,1\n[MeshBuilder]\nCube 1,1,1\n"
                                 "Cylinder 3,1,1,1\nFace 1,2,3\n"));
  EXPECT_EQ(out.told, (std::vector<std::string>{"3: turned corners", "5: turned corners",
                                                "7: turned corners", "9: not exact", "12: not exact"}));
}

// A cube or an even cylinder mirrors onto itself with its corners swapped:
// the faces and texture coordinates that name them name their mirror images.
TEST(AddedLines, CornersOfACubeOrAnEvenCylinderAreNamedByTheirMirrorImages) {
  struct Case {
    const char* source;
    const char* target;
    Spelling spelling;
  };
  // Corners are renamed, then the face is reversed. On a cube 0 and 3, 1 and 2, 4 and 7, 5 and 6
  // trade places: 0,1,5,4 becomes 3,2,6,7, reversed 7,6,2,3. On a cylinder of n sides, corners 2k
  // and 2k+1 move to side (n/2 - k) modulo n: with n = 8, corner 15 (k = 7) goes to side 5, corner
  // 11. Corners from later Vertex lines, like 8 after the cube, keep their number.
  const Case cases[] = {
      {"[MeshBuilder]\nCube 1,2,3\nFace 0,1,5,4\nFace2 ,1,5, ,\nCoordinates 0,0,1\nVertex 3,0,0\n"
       "Face 8,7,6\n[MeshBuilder]\nCylinder 4,1,1,1\nFace 0,1,2\n",
       "[MeshBuilder]\nCube 1,2,3\nFace 7,6,2,3\nFace2 3,6,2, ,\nCoordinates 3,0,1\nVertex -3,0,0\n"
       "Face 5,4,8\n[MeshBuilder]\nCylinder 4,1,1,1\nFace 2,5,4\n",
       Spelling::kB3d},
      {"CreateMeshBuilder ; a crate\r\nCube, 0.5, 0.5, 0.5\r\nSetTextureCoordinates, 1, 0, 1\r\n"
       "AddFace,\t0,\t3,\t7,\t4\r\n",
       "CreateMeshBuilder ; a crate\nCube, 0.5, 0.5, 0.5\nSetTextureCoordinates, 2, 0, 1\n"
       "AddFace,\t7,\t4,\t0,\t3\n",
       Spelling::kCsv},
      {"[MeshBuilder]\nCylinder 8,1,1,2\nFace 0,2,3,1\nFace 15,14,0\nCoordinates 0,0,0\nCoordinates 5,1,0\n",
       "[MeshBuilder]\nCylinder 8,1,1,2\nFace 9,7,6,8\nFace 8,10,11\nCoordinates 8,0,0\nCoordinates 5,1,0\n",
       Spelling::kB3d},
      {"CreateMeshBuilder\nCylinder,6,-0.5,0.5,1\nAddFace2,0,1,3,2\nSetTextureCoordinates,11,1,1\n",
       "CreateMeshBuilder\nCylinder,6,-0.5,0.5,1\nAddFace2,4,5,7,6\nSetTextureCoordinates,9,1,1\n",
       Spelling::kCsv},
  };
  for (const Case& c : cases) {
    std::string name = c.spelling == Spelling::kCsv ? "in.csv" : "in.b3d";
    Converted out = Convert(c.source, name, 61);
    // Compares the exact text, so tabs, spaces, blank fields and comments must survive around the
    // changed numbers.
    EXPECT_EQ(out.target, WithCrLf(c.target)) << c.source;
    EXPECT_TRUE(IsMirroredMesh(c.source, out.target, c.spelling)) << out.target;
    EXPECT_TRUE(out.told.empty());
    EXPECT_TRUE(IsMirroredMesh(out.target, Convert(out.target, name).target, c.spelling)) << "twice";
  }
}

TEST(AddedLines, AnAnimatedObjectGetsItsDirectionsAtItsSectionsEnds) {
  std::string source =
      "; a wiper\r\n[Object]\r\nStates = wiper.b3d\r\nPosition = 0.6, 2.1, 8\r\n"
      "RotateZFunction = sin[time] * 0.8\r\n\r\n[object]\r\nStates = door.csv\r\n"
      "TranslateXFunctionRPN = leftDoors 0.1 *\r\nRotateYScript = door.cs\r\n"
      "RotateYDirection = 0,1,0\r\nTranslateZScript = slide.cs";
  // The first section gets its RotateZ direction just before the next header, after the blank
  // line. The second has its own RotateY direction, which is mirrored in place, so only TranslateX
  // is added, after a line end the source lacks.
  std::string mirrored =
      "; a wiper\r\n[Object]\r\nStates = wiper.b3d\r\nPosition = -0.6, 2.1, 8\r\n"
      "RotateZFunction = sin[time] * 0.8\r\n\r\nRotateZDirection = 0, 0, -1\r\n[object]\r\nStates = door.csv\r\n"
      "TranslateXFunctionRPN = rightDoors 0.1 *\r\nRotateYScript = door.cs\r\n"
      "RotateYDirection = 0,-1,-0\r\nTranslateZScript = slide.cs\r\nTranslateXDirection = -1, 0, 0\r\n";
  // "-" stands for an empty name, only so that a failure message shows something; the format must
  // then come from the text.
  for (const std::string& name : {std::string("wiper.animated"), std::string("wiper.ANIMATED"), std::string("-")}) {
    for (int bytes_per_read : {128, 7}) {
      Converted out = Convert(source, name == "-" ? "" : name, bytes_per_read);
      EXPECT_EQ(out.target, mirrored) << name;
      EXPECT_EQ(out.format, Format::kAnimated);
      // Source line numbers again. RotateYScript is told even though its section gives a
      // direction.
      EXPECT_EQ(out.told, (std::vector<std::string>{"10: RotateYScript", "12: TranslateZScript"}));
    }
  }
  // In UTF-16, as a Notepad user saves it.
  using testing::Mark;
  using testing::ToUnits;
  Converted wide = Convert(Mark(TextEncoding::kUtf16Le) + ToUnits(TextEncoding::kUtf16Le, source), "w.animated");
  // The added lines must be in the source's UTF-16 units too, not in single bytes.
  EXPECT_EQ(wide.target, Mark(TextEncoding::kUtf16Le) + ToUnits(TextEncoding::kUtf16Le, mirrored));
}

// The lines added at the end, and the bytes after a wide source's last
// unit, go out in whole blocks and the final write, wherever the last
// block ends.
TEST(AddedLines, WhatTheEndAddsGoesOutWherever128ByteBlocksEnd) {
  // Each step moves the end by one byte, or by two in UTF-16, so 130 steps take it through every
  // place in a 128-byte block that it can reach.
  for (size_t pad = 0; pad < 130; ++pad) {
    std::string source = "; " + std::string(pad, 'x') + "\r\n[Object]\r\nRotateYFunction = 1\r\nRotateZFunction = 2";
    std::string mirrored = "; " + std::string(pad, 'x') +
                           "\r\n[Object]\r\nRotateYFunction = 1\r\nRotateZFunction = 2\r\n"
                           "RotateYDirection = 0, -1, 0\r\nRotateZDirection = 0, 0, -1\r\n";
    ASSERT_EQ(Convert(source, "a.animated").target, mirrored) << pad;
    using testing::Mark;
    using testing::ToUnits;
    // The "!" is a single byte, half a UTF-16 unit. It must come out unchanged and last, after the
    // added lines.
    std::string wide = Mark(TextEncoding::kUtf16Le) + ToUnits(TextEncoding::kUtf16Le, source) + "!";
    ASSERT_EQ(Convert(wide, "a.animated").target,
              Mark(TextEncoding::kUtf16Le) + ToUnits(TextEncoding::kUtf16Le, mirrored) + "!") << pad;
  }
}

TEST(AddedLines, AFileWithoutAnimatedSectionsStaysAsItIs) {
  // A b3d name on an animated text: no b3d word, nothing changes.
  std::string source = "[Object]\nPosition = 1, 2, 3\n";
  // The extension outweighs the [Object] section: X keeps its sign and only the line ends change.
  EXPECT_EQ(Convert(source, "odd.b3d").target, WithCrLf(source));
  // Without a name, a [Sound] section alone tells nothing.
  EXPECT_EQ(Convert("[Sound]\nPosition = 1, 2, 3\n", "").target, WithCrLf("[Sound]\nPosition = 1, 2, 3\n"));
}

}  // namespace
}  // namespace b3d
