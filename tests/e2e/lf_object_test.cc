// Objects as git checkouts and Linux editors leave them, with LF line ends,
// through the dialogue on a pseudo-terminal.
#include <filesystem>
#include <string>

#include "../b3d_reader.h"
#include "run_helpers.h"

namespace b3d::testing {
namespace {

using LfObjectTest = ProgramTest;

const std::string kExample = std::string(B3D_EXAMPLES) + "/signal.b3d";

TEST_F(LfObjectTest, TheExampleComesOutMirroredWithCrLfLineEnds) {
  std::string source = ReadFile(kExample);
  // Guards the premise of the test: were the example checked out with CRLF, the run would pass
  // without touching the LF case at all.
  ASSERT_EQ(source.find('\r'), std::string::npos) << "the example has LF line ends only";
  WriteFile(InDir("signal.b3d"), source);
  Outcome outcome = RunWithNames("signal.b3d", "mirrored.b3d");
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_NE(outcome.screen.find("Fertig."), std::string::npos);
  EXPECT_TRUE(outcome.settings_restored);
  std::string target = ReadFile(InDir("mirrored.b3d"));
  EXPECT_TRUE(IsMirrorImage(source, target)) << target;
  EXPECT_TRUE(IsValidObject(target)) << target;
  // Literal text, spacing included, and each string ends in CRLF, so the search fails if a line
  // kept its bare LF.
  for (const char* line : {"Vertex  0.05, 0.0, -0.05\r\n", "Vertex   -0.05, 3.2,  0.05\r\n",
                           "face 3,2,1,0; facing the train\r\n", "Translate 1.9, 0, 0\r\n",
                           "Vertex 0.25,0.0,-0.06,-0.2,0,-0.98\r\n", "face2 4,3,2,1,0,\r\n",
                           "Rotate 0,-1,-0,10\r\n", "; its normals turned a little towards the track\r\n"}) {
    EXPECT_NE(target.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(ReadFile(InDir("signal.b3d")), source);
}

// Every line kept, the long ones whole, with the rules on every kind of
// line; and still no allocation.
TEST_F(LfObjectTest, ALargeLfObjectKeepsEveryLineAndAllocatesNothing) {
  std::string source;
  for (int i = 0; source.size() < 200000; ++i) {
    source += "; part " + std::to_string(i) + "\n[MeshBuilder]\n";
    source += "Vertex  -" + std::to_string(i) + ".5, 0.3,24.7,-0.5,1,0 ; corner\n";
    source += "Vertex " + std::to_string(i) + ",1,2\nVertex 1,1,1\nVertex 2,2,2\nVertex 3,3,3\n";
    source += "Face2 0,1,2,3,4,\nFace 4,3,2,1,0 ; Oberseite\n";
    source += "TranslateAll " + std::to_string(i % 9) + ",0,0\nRotate 0,1,0,30\nShear 1,0,0,0,1,0,0.5\n";
    // Every fiftieth round, starting with round 0, adds a comment of 302 characters, which is what
    // the check for more than 255 below picks out.
    if (i % 50 == 0) source += "; " + std::string(300, 'c') + "\n";
  }
  WriteFile(InDir("in.b3d"), source);
  SessionOptions options = Options();
#ifndef B3D_SANITIZED
  options.environment = {std::string("LD_PRELOAD=") + B3D_ALLOC_COUNTER,
                         "B3D_ALLOC_LOG=" + InDir("allocations.log")};
#endif
  Outcome outcome = RunWithNames("in.b3d", "out.b3d", options);
  ASSERT_EQ(outcome.exit_code, 0);
  std::string target = ReadFile(InDir("out.b3d"));
  std::vector<std::string> lines = SplitB3dLines(source), written = SplitB3dLines(target);
  // Fatal on purpose, because the loop below uses one index for both vectors.
  ASSERT_EQ(written.size(), lines.size());
  for (size_t n = 0; n < lines.size(); ++n) {
    // Only the long lines are compared directly here; the shorter ones are left to IsMirrorImage,
    // since mirroring may change them.
    if (lines[n].size() > 255) {
      EXPECT_EQ(written[n], lines[n]) << n;
    }
  }
  EXPECT_TRUE(IsMirrorImage(source, target));
#ifndef B3D_SANITIZED
  // The log has to exist before its size means anything: ReadFile returns an empty string for a
  // missing file, so without this check a counter that never loaded would look like zero
  // allocations.
  ASSERT_TRUE(FileExists(InDir("allocations.log")));
  EXPECT_EQ(ReadFile(InDir("allocations.log")).size(), 0u);
#endif
}

}  // namespace
}  // namespace b3d::testing
