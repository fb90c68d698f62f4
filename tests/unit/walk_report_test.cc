/*
 * Checks the German lines a mirroring run prints and the exit status it ends with. Tests of lines
 * hand a StringSink to the Put functions and compare the bytes gathered there; tests of counts
 * feed a WalkTally and read back its summary, its exit code or whether the walk is over. The sink
 * only appends, so a test that compares several times clears its text in between. The progress
 * line also carries a number from call to call: the columns drawn last, which the next call needs
 * to blank what is left over.
 */
#include "app/walk_report.h"

#include <gtest/gtest.h>

#include <string>

namespace b3d {
namespace {

struct StringSink final : LineSink {
  std::string text;
  void Put(const char* bytes, int count) override { text.append(bytes, static_cast<size_t>(count)); }
  void Flush() override {}
};

// All failures carry the same error, so a tally from here tests the counts, not which error came
// first.
WalkTally Tally(int objects, int files, int failures) {
  WalkTally tally;
  for (int i = 0; i < objects; ++i) tally.Mirrored();
  for (int i = 0; i < files; ++i) tally.Copied();
  for (int i = 0; i < failures; ++i) tally.Failed(host::kAccessDenied);
  return tally;
}

TEST(WalkReport, TheSummaryCountsInSingularAndPlural) {
  struct Case {
    int objects, files, failures;
    bool stopped;
    const char* line;
  };
  // Zero takes the plural and one the singular; "Fehler" is the same word in both.
  const Case cases[] = {
      {3000, 3000, 0, false, "b3d-mirror: 3000 Objekte gespiegelt, 3000 Dateien kopiert, 0 Fehler\n"},
      {1, 1, 1, false, "b3d-mirror: 1 Objekt gespiegelt, 1 Datei kopiert, 1 Fehler\n"},
      {0, 0, 0, false, "b3d-mirror: 0 Objekte gespiegelt, 0 Dateien kopiert, 0 Fehler\n"},
      {2, 0, 2, false, "b3d-mirror: 2 Objekte gespiegelt, 0 Dateien kopiert, 2 Fehler\n"},
      {12, 7, 0, true, "b3d-mirror: abgebrochen, 12 Objekte gespiegelt, 7 Dateien kopiert, 0 Fehler\n"},
  };
  for (const Case& c : cases) {
    StringSink sink;
    PutSummaryLine(sink, Tally(c.objects, c.files, c.failures), c.stopped);
    EXPECT_EQ(sink.text, c.line);
  }
}

// The exit status is the first failure's number; only a full disk and the
// device errors end the walk.
TEST(WalkReport, TheFirstFailureIsTheExitStatusAndOnlySomeEndTheWalk) {
  struct Case {
    host::DosError first, second;
    uint8_t exit_code;
    bool ended;
  };
  // In the third row 5 stays the exit status, though it is the full disk after it that ends the
  // walk. 182 lies one past the last device error, so it sets the status but ends nothing.
  const Case cases[] = {
      {host::kNoError, host::kNoError, 0, false},
      {host::kFileNotFound, host::kAccessDenied, 2, false},
      {host::kAccessDenied, host::kDiskFull, 5, true},
      {host::kDiskFull, host::kNoError, 101, true},
      {host::kWriteProtected, host::kNoError, 150, true},
      {host::kLastDeviceError, host::kNoError, 181, true},
      {static_cast<host::DosError>(182), host::kNoError, 182, false},
      {host::kTooManyOpenFiles, host::kNoError, 4, false},
  };
  for (const Case& c : cases) {
    WalkTally tally;
    tally.Mirrored();
    if (c.first != host::kNoError) tally.Failed(c.first);
    if (c.second != host::kNoError) tally.Failed(c.second);
    EXPECT_EQ(tally.ExitCode(), c.exit_code) << c.first;
    EXPECT_EQ(tally.Ended(), c.ended) << c.first;
  }
  // One below kWriteProtected (150), the lower edge of the device errors.
  EXPECT_FALSE(EndsTheWalk(static_cast<host::DosError>(149)));
  EXPECT_TRUE(EndsTheWalk(host::kGeneralFailure));
}

TEST(WalkReport, RefusalsWarningsAndTheMadeLine) {
  StringSink sink;
  // Error 5 is printed padded to three digits, as 005.
  PutRefusalLine(sink, "signal_gespiegelt.b3d", kExistsText, host::kAccessDenied);
  PutRefusalLine(sink, "bild.png", kNoObjectFileText, host::kAccessDenied);
  PutOutsideTreeWarning(sink, "../gemeinsam/mast.b3d");
  PutDirectXWarning(sink, "lampe.x");
  PutMadeLine(sink, "C:\\Strecke\\Weiche links_gespiegelt.b3d");
  EXPECT_EQ(sink.text,
            "b3d-mirror: signal_gespiegelt.b3d: gibt es schon (Fehler 005)\n"
            "b3d-mirror: bild.png: kein Objekt (Fehler 005)\n"
            "b3d-mirror: ../gemeinsam/mast.b3d: nicht gespiegelt, liegt außerhalb des Ordners\n"
            "b3d-mirror: lampe.x: X-Objekte werden nicht gespiegelt\n"
            "b3d-mirror: C:\\Strecke\\Weiche links_gespiegelt.b3d: erstellt\n");
}

TEST(WalkReport, ProgressOnlyOnATerminalAndAfterHalfASecond) {
  EXPECT_FALSE(ShowsProgress(false, 10000));
  EXPECT_FALSE(ShowsProgress(true, 499));
  EXPECT_TRUE(ShowsProgress(true, 500));
}

// The line stays within 79 columns however long the name, shows its end,
// blanks what the last one showed past it, and is cleared whole.
TEST(WalkReport, TheProgressLineFitsAndIsCleared) {
  StringSink sink;
  // "12/6000 " takes 8 columns and the name 20, which makes 28; the carriage return counts for
  // none.
  int shown = PutProgressLine(sink, 12, 6000, "Bahnhof/tex/bild.png", 0);
  EXPECT_EQ(sink.text, "\r12/6000 Bahnhof/tex/bild.png");
  EXPECT_EQ(shown, 28);
  sink.text.clear();
  // 13 columns over the 28 drawn before leave 15 to blank. The blanks are not in the result, so
  // the next call would blank from 13.
  EXPECT_EQ(PutProgressLine(sink, 13, 6000, "a.b3d", shown), 13);
  EXPECT_EQ(sink.text, "\r13/6000 a.b3d" + std::string(15, ' '));
  sink.text.clear();
  std::string deep = "Strecke/" + std::string(100, 'x') + "/Bäume links.b3d";
  // A total of 0 leaves out the slash and the total: "7 " rather than "7/0 ".
  shown = PutProgressLine(sink, 7, 0, deep.c_str(), 0);
  EXPECT_EQ(shown, 79);
  EXPECT_EQ(sink.text.substr(0, 6), "\r7 ...");
  // 17 bytes but 16 columns, since the ä takes two bytes in UTF-8; the limit of 79 counts columns.
  EXPECT_EQ(sink.text.substr(sink.text.size() - 17), "/Bäume links.b3d");
  sink.text.clear();
  ClearProgressLine(sink, shown);
  EXPECT_EQ(sink.text, "\r" + std::string(79, ' ') + "\r");
  sink.text.clear();
  PutProgressLine(sink, 1, 2, "a\x1b[31m.b3d", 0);
  EXPECT_EQ(sink.text, "\r1/2 a?[31m.b3d");  // no escape reaches the terminal
}

// The line fits the window it is drawn in, one column short of its width.
TEST(WalkReport, TheProgressLineFitsTheWindowsWidth) {
  // A width of 0 still gives a usable line, that of a window of 80 columns.
  EXPECT_EQ(ProgressColumns(0), 79);
  EXPECT_EQ(ProgressColumns(120), 119);
  StringSink sink;
  std::string deep = "Strecke/" + std::string(100, 'x') + "/Bäume links.b3d";
  int shown = PutProgressLine(sink, 7, 10, deep.c_str(), 0, ProgressColumns(40));
  EXPECT_EQ(shown, 39);
  EXPECT_EQ(sink.text.substr(0, 9), "\r7/10 ...");
  EXPECT_EQ(sink.text.substr(sink.text.size() - 17), "/Bäume links.b3d");
  sink.text.clear();
  // With 5 columns not even the counts fit, so they are cut too and the name is dropped.
  EXPECT_EQ(PutProgressLine(sink, 1234, 5678, "a.b3d", 0, ProgressColumns(6)), 5);
  EXPECT_EQ(sink.text, "\r1234/");
}

}  // namespace
}  // namespace b3d
