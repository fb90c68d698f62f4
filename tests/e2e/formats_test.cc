// Objects in UTF-16, animated objects and odd-sided cylinders through the
// program itself: the files it writes, and the lines the command line says
// of what it cannot mirror exactly. The dialogue writes the same files and
// says nothing of them.
#include <string>

#include "../b3d_reader.h"
#include "../mesh_builder.h"
#include "../unit/wide_units.h"
#include "command_line_run.h"

namespace b3d::testing {
namespace {

TEST_F(CommandLineTest, AUtf16ObjectComesBackInUtf16Mirrored) {
  std::string source = ReadFile(std::string(B3D_EXAMPLES) + "/door_leaf.b3d");
  ASSERT_EQ(source.compare(0, 2, "\xFF\xFE"), 0) << "the example is in UTF-16";
  WriteFile(InDir("leaf.b3d"), source);
  Ended ended = Run({"leaf.b3d", "leaf-rechts.b3d"});
  EXPECT_EQ(ended.exit_code, 0);
  EXPECT_EQ(ended.errors, "");
  std::string target = ReadFile(InDir("leaf-rechts.b3d"));
  ASSERT_EQ(target.compare(0, 2, "\xFF\xFE"), 0);
  std::string text, mirrored;
  ASSERT_TRUE(FromUnits(TextEncoding::kUtf16Le, source.substr(2), text));
  ASSERT_TRUE(FromUnits(TextEncoding::kUtf16Le, target.substr(2), mirrored));
  EXPECT_TRUE(IsMirrorImage(text, mirrored)) << mirrored;
  EXPECT_TRUE(IsMirroredMesh(text, mirrored, Spelling::kB3d));
  EXPECT_NE(mirrored.find("Türflügel, außen grün"), std::string::npos);
  // From a pipe, with no name to tell the format, and through the dialogue.
  Launch launch;
  launch.arguments = {"-", "-"};
  launch.input = {Input::kFile, InDir("leaf.b3d")};
  Ended piped = Run(launch);
  EXPECT_EQ(piped.exit_code, 0);
  EXPECT_EQ(piped.output, target);
  Outcome dialogue = RunWithNames("leaf.b3d", "dialogue.b3d");
  EXPECT_EQ(dialogue.exit_code, 0);
  EXPECT_EQ(ReadFile(InDir("dialogue.b3d")), target);
}

TEST_F(CommandLineTest, AnAnimatedObjectSaysWhatItCannotMirror) {
  std::string source =
      "[Object]\r\nStates = wiper.b3d\r\nRotateZScript = wiper.cs\r\n"
      "RotateYFunction = billboardY\r\nrotatezscript = again.cs\r\nPosition = 1, 2, 3\r\n";
  WriteFile(InDir("wiper.animated"), source);
  Ended ended = Run({"wiper.animated", "out.animated"});
  EXPECT_EQ(ended.exit_code, 0);
  EXPECT_EQ(ended.errors,
            "b3d-mirror: wiper.animated: Zeile 3: RotateZScript nicht gespiegelt\n"
            "b3d-mirror: wiper.animated: Zeile 4: RotateYFunction nicht gespiegelt\n"
            "b3d-mirror: wiper.animated: die Objekte, die es nennt, werden nicht mitgespiegelt\n");
  EXPECT_EQ(ReadFile(InDir("out.animated")),
            "[Object]\r\nStates = wiper.b3d\r\nRotateZScript = wiper.cs\r\n"
            "RotateYFunction = billboardY\r\nrotatezscript = again.cs\r\nPosition = -1, 2, 3\r\n"
            "RotateYDirection = 0, -1, 0\r\nRotateZDirection = 0, 0, -1\r\n");
  // The dialogue writes the same, and says only that it is done.
  Outcome dialogue = RunWithNames("wiper.animated", "dialogue.animated");
  EXPECT_EQ(dialogue.exit_code, 0);
  EXPECT_EQ(dialogue.screen.find("gespiegelt"), std::string::npos);
  EXPECT_EQ(ReadFile(InDir("dialogue.animated")), ReadFile(InDir("out.animated")));
}

TEST_F(CommandLineTest, OddCylindersThatCannotBeTurnedAreNamed) {
  WriteFile(InDir("bogie.csv"),
            "CreateMeshBuilder\nCylinder, 25, 0.425, 0.425, 0.1\nAddFace, 0, 2, 4\n"
            "CreateMeshBuilder\nAddVertex, 1, 0, 0\nCylinder, 7, 0.1, 0.1, 1\n");
  Ended ended = Run({"bogie.csv", "out.csv"});
  EXPECT_EQ(ended.exit_code, 0);
  EXPECT_EQ(ended.errors,
            "b3d-mirror: bogie.csv: Zeile 3: nennt Ecken eines gedrehten Zylinders\n"
            "b3d-mirror: bogie.csv: Zeile 6: Zylinder mit ungerader Seitenzahl nicht genau gespiegelt\n");
  EXPECT_EQ(ReadFile(InDir("out.csv")),
            "CreateMeshBuilder\r\nCylinder, 25, 0.425, 0.425, 0.1\r\nRotate,0,1,0,7.2\r\nAddFace, 0, 2, 4\r\n"
            "CreateMeshBuilder\r\nAddVertex, -1, 0, 0\r\nCylinder, 7, 0.1, 0.1, 1\r\n");
}

}  // namespace
}  // namespace b3d::testing
