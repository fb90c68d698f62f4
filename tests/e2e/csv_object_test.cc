// CSV objects, as most routes have them, through the dialogue on a
// pseudo-terminal: the typed names choose the format, as they do on the
// command line.
#include <string>

#include "../b3d_reader.h"
#include "run_helpers.h"

namespace b3d::testing {
namespace {

using CsvObjectTest = ProgramTest;

const std::string kExample = std::string(B3D_EXAMPLES) + "/fence.csv";

TEST_F(CsvObjectTest, TheExampleComesOutMirroredThroughTheDialogue) {
  std::string source = ReadFile(kExample);
  ASSERT_EQ(source.compare(0, 3, "\xEF\xBB\xBF"), 0) << "the example begins with a byte-order mark";
  WriteFile(InDir("fence.csv"), source);
  Outcome outcome = RunWithNames("fence.csv", "fence-rechts.csv");
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_NE(outcome.screen.find("Fertig."), std::string::npos);
  EXPECT_TRUE(outcome.settings_restored);
  std::string target = ReadFile(InDir("fence-rechts.csv"));
  EXPECT_TRUE(IsMirrorImage(source, target, Spelling::kCsv)) << target;
  EXPECT_TRUE(IsValidObject(target, Spelling::kCsv)) << target;
  EXPECT_EQ(target.compare(0, 3, "\xEF\xBB\xBF"), 0) << "the byte-order mark stays";
  for (const char* line : {"AddVertex, 3.00, 0.00, 0.00, 1, 0, 0\r\n", "AddFace2,  3, 2, 1, 0\r\n",
                           "AddFace,    3, 2, 1, 0 ; facing the train\r\n", "RotateAll, 0, -0, -1, 2\r\n",
                           "TranslateAll, 0.5, 0, 0\r\n", "SetTextureCoordinates, 3, 0, 0\r\n"}) {
    EXPECT_NE(target.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(ReadFile(InDir("fence.csv")), source);
}

// Names that do not end in .csv or .b3d leave it to the first line that
// the rules change.
TEST_F(CsvObjectTest, TypedNamesWithoutAnEndingLeaveItToTheLines) {
  std::string source = ReadFile(kExample);
  WriteFile(InDir("zaun"), source);
  ASSERT_EQ(RunWithNames("zaun", "zaun-rechts").exit_code, 0);
  EXPECT_TRUE(IsMirrorImage(source, ReadFile(InDir("zaun-rechts")), Spelling::kCsv));
  // A b3d name wins over the lines: CSV lines mean nothing to b3d's rules.
  ASSERT_EQ(RunWithNames("zaun", "zaun.b3d").exit_code, 0);
  std::string as_b3d = ReadFile(InDir("zaun.b3d"));
  EXPECT_NE(as_b3d.find("AddVertex, -3.00, 0.00, 0.00, -1, 0, 0\r\n"), std::string::npos) << as_b3d;
}

}  // namespace
}  // namespace b3d::testing
