// The whole program on a pseudo-terminal: the dialogue, the files it leaves
// and its exit code, as a user and a batch job see them.
#include <fcntl.h>

#include "run_helpers.h"

namespace b3d::testing {
namespace {

using RunTest = ProgramTest;

// Drives the session directly rather than through RunWithNames, because single rows and the cursor
// position are checked after the end, and Outcome keeps only the whole screen text.
TEST_F(RunTest, ANormalRunMirrorsTheObjectAndSaysFertig) {
  WriteFile(InDir("cube.b3d"),
            "# cube\r\nvertex 1,2,3\r\nvertex -1,2,3\r\nface 1,2,3,4\r\nFace 1,2,3\r\nend");
  PtySession session(kProgram, Options());
  ASSERT_TRUE(session.WaitForText(kFirstPrompt));
  session.Type("cube.b3d\r");
  ASSERT_TRUE(session.WaitForText(kSecondPrompt));
  session.Type("out.b3d\r");
  EXPECT_EQ(session.Finish(), 0);

  // The first coordinate changes sign (1 to -1, -1 to 1) and the face indices turn round, so
  // 1,2,3,4 becomes 4,3,2,1. The last source line has no line end, yet the target's has one.
  EXPECT_EQ(ReadFile(InDir("out.b3d")),
            "# cube\r\nvertex -1,2,3\r\nvertex 1,2,3\r\nface 4,3,2,1\r\nFace 3,2,1\r\nend\r\n");
  const char* expected_rows[] = {
      "Dieses Programm spiegelt b3d-Dateien an der z-Achse.",
      "Achtung: Der Dateiname darf maximal 8 Zeichen lang sein.",
      "Wenn die Datei falsch eingegeben oder nicht gefunden wird,",
      "kommt es zum Absturz...",
      "",
      kFirstPrompt,
      "cube.b3d",
      kSecondPrompt,
      "out.b3d",
      "Fertig.",
      "",
  };
  // Rows count from 1, so the typed names stand in rows 7 and 9 and the empty eleventh row is
  // where the cursor must end up.
  int row = 1;
  for (const char* expected : expected_rows) EXPECT_EQ(session.Row(row++), expected);
  EXPECT_EQ(session.CursorRow(), 11);
  EXPECT_EQ(session.CursorColumn(), 1);
  // The dialogue goes to the terminal, so a run without an error leaves standard output empty.
  EXPECT_EQ(session.Output(), "");
  EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()));
}

TEST_F(RunTest, AMissingSourceStopsAtTheOpenWith2) {
  Outcome outcome = RunWithNames("nosuch.b3d", "out.b3d");
  EXPECT_EQ(outcome.exit_code, 2);
  // The code is padded to three digits: "Runtime error 002 at 0000:0214."
  EXPECT_EQ(outcome.output, Report(2, "0000:0214"));
  // The source is opened as soon as its name is entered, so a failure there comes before the
  // target is asked for.
  EXPECT_FALSE(outcome.second_prompt_shown);
  EXPECT_FALSE(FileExists(InDir("out.b3d")));
  EXPECT_TRUE(outcome.settings_restored);
}

TEST_F(RunTest, ASourceInAMissingDirectoryStopsWith3) {
  Outcome outcome = RunWithNames("nodir/cube.b3d", "out.b3d");
  EXPECT_EQ(outcome.exit_code, 3);
  // Same location as for a missing file; only the code tells the two apart.
  EXPECT_EQ(outcome.output, Report(3, "0000:0214"));
}

TEST_F(RunTest, TheReportGoesToARedirectedOutputFile) {
  SessionOptions options = Options();
  options.output = Redirect::File(InDir("report.txt"), O_WRONLY | O_CREAT | O_TRUNC);
  Outcome outcome = RunWithNames("nosuch.b3d", "out.b3d", options);
  EXPECT_EQ(outcome.exit_code, 2);
  EXPECT_EQ(ReadFile(InDir("report.txt")), Report(2, "0000:0214"));
  // Redirecting standard output moves the report only; the prompts still reach the terminal.
  EXPECT_NE(outcome.screen.find(kFirstPrompt), std::string::npos);
}

TEST_F(RunTest, AnEmptySourceGivesAnEmptyTarget) {
  WriteFile(InDir("empty.b3d"), "");
  Outcome outcome = RunWithNames("empty.b3d", "out.b3d");
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_TRUE(FileExists(InDir("out.b3d")));
  // No line end is added when there is no line to finish.
  EXPECT_EQ(ReadFile(InDir("out.b3d")), "");
  EXPECT_NE(outcome.screen.find("Fertig."), std::string::npos);
}

TEST_F(RunTest, WithoutATerminalItSaysSoAndExitsWith1) {
  SessionOptions options = Options();
  options.no_terminal = true;
  options.input = Redirect::Closed();
  PtySession session(kProgram, options);
  // Without a terminal there is no prompt to wait for, so the test goes straight to the end.
  EXPECT_EQ(session.Finish(), 1);
  EXPECT_EQ(session.Errors(), "b3d-mirror: kein Terminal: /dev/tty lässt sich nicht öffnen\n");
  EXPECT_EQ(session.Output(), "");
}

}  // namespace
}  // namespace b3d::testing
