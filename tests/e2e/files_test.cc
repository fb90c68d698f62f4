// Real failures of the real program: full disks, no free handle, denied
// access, the source as its own target, standard handles.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_helpers.h"

namespace b3d::testing {
namespace {

using FilesTest = ProgramTest;

// Builds count copies of line, each closed with CR LF, so an object's size is count times the line
// length plus 2: 100 lines of 24 characters make 2600 bytes.
std::string Lines(int count, const std::string& line) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + "\r\n";
  return text;
}

// Runs a shell command as the unprivileged user the tests use; its exit code.
int RunAsNobody(const std::string& command) {
  std::string as_nobody;
  if (geteuid() == 0) {
    for (const std::string& word : kAsNobody) as_nobody += word + " ";
  }
  std::string full = as_nobody + "sh -c '" + command + "'";
  int status = system(full.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A new target that did not fit is not left behind; one written in place
// (it has a second name) is written over only once all of the mirror is
// there, so it keeps its old bytes, under both names.
TEST_F(FilesTest, AFullDiskStopsWith101AndLeavesNoHalfTarget) {
  WriteFile(InDir("in.b3d"), Lines(100, "vertex 1.000,2.000,3.000"));
  SessionOptions options = Options();
  options.file_size_limit = 1000;
  Outcome outcome = RunWithNames("in.b3d", "out.b3d", options);
  EXPECT_EQ(outcome.exit_code, 101);
  EXPECT_EQ(outcome.output, Report(101, "0000:02DA"));
  EXPECT_FALSE(FileExists(InDir("out.b3d")));
  EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});

  WriteFile(InDir("linked.b3d"), "old");
  ASSERT_EQ(link(InDir("linked.b3d").c_str(), InDir("second-name.b3d").c_str()), 0);
  outcome = RunWithNames("in.b3d", "linked.b3d", options);
  EXPECT_EQ(outcome.exit_code, 101);
  EXPECT_EQ(outcome.output, Report(101, "0000:02DA"));
  EXPECT_EQ(ReadFile(InDir("linked.b3d")), "old");
  EXPECT_EQ(ReadFile(InDir("second-name.b3d")), "old");
  EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
}

TEST_F(FilesTest, AFullDiskAtTheCloseStopsAfterFertig) {
  WriteFile(InDir("in.b3d"), "face 1,2,3\r\n");
  SessionOptions options = Options();
  options.file_size_limit = 5;
  Outcome outcome = RunWithNames("in.b3d", "out.b3d", options);
  EXPECT_EQ(outcome.exit_code, 101);
  EXPECT_EQ(outcome.output, Report(101, "0000:0317"));
  EXPECT_NE(outcome.screen.find("Fertig."), std::string::npos);
  EXPECT_FALSE(FileExists(InDir("out.b3d")));
}

// The plain build alone: the sanitizers' runtime needs descriptors of its own.
#ifndef B3D_SANITIZED
TEST_F(FilesTest, NoFreeHandleGives4) {
  WriteFile(InDir("in.b3d"), "vertex 1\r\n");
  SessionOptions options = Options();
  options.open_files_limit = 4;  // 0, 1, 2 and the terminal
  Outcome outcome = RunWithNames("in.b3d", "out.b3d", options);
  EXPECT_EQ(outcome.exit_code, 4);
  EXPECT_EQ(outcome.output, Report(4, "0000:0214"));
}
#endif  // B3D_SANITIZED

// The location tells the two cases apart, as the number is 5 in both: 0214 is the step that opens
// the source, 0278 the one that opens the target.
TEST_F(FilesTest, ADirectoryIsNeitherSourceNorTarget) {
  mkdir(InDir("sub").c_str(), 0777);
  WriteFile(InDir("in.b3d"), "vertex 1\r\n");
  Outcome as_source = RunWithNames("sub", "out.b3d");
  EXPECT_EQ(as_source.exit_code, 5);
  EXPECT_EQ(as_source.output, Report(5, "0000:0214"));
  Outcome as_target = RunWithNames("in.b3d", "sub");
  EXPECT_EQ(as_target.exit_code, 5);
  EXPECT_EQ(as_target.output, Report(5, "0000:0278"));
}

// A missing folder on the way to the target has its own number, 3, unlike the 5 for a target that
// exists but is refused.
TEST_F(FilesTest, ATargetInAMissingDirectoryGives3) {
  WriteFile(InDir("in.b3d"), "vertex 1\r\n");
  Outcome outcome = RunWithNames("in.b3d", "nodir/out.b3d");
  EXPECT_EQ(outcome.exit_code, 3);
  EXPECT_EQ(outcome.output, Report(3, "0000:0278"));
}

TEST_F(FilesTest, AReadOnlyTargetIsRefusedAndKeptEvenForRoot) {
  WriteFile(InDir("in.b3d"), "vertex 1\r\n");
  WriteFile(InDir("keep.b3d"), "precious\r\n");
  // Root could open this file for writing in spite of its mode, so under root the expected 5 has
  // to come from the mode bits and not from a failed open.
  chmod(InDir("keep.b3d").c_str(), 0444);
  Outcome outcome = RunWithNames("in.b3d", "keep.b3d");
  EXPECT_EQ(outcome.exit_code, 5);
  EXPECT_EQ(outcome.output, Report(5, "0000:0278"));
  EXPECT_EQ(ReadFile(InDir("keep.b3d")), "precious\r\n");
}

// Permissions that stop an unprivileged user (root ignores them, so the
// program then runs as nobody): each is probed before it is relied on.
TEST_F(FilesTest, DeniedAccessGives5) {
  B3D_SKIP_UNLESS_NOBODY_CAN_RUN_IT();
  mkdir(InDir("locked").c_str(), 0555);
  WriteFile(InDir("secret.b3d"), "vertex 1\r\n");
  chmod(InDir("secret.b3d").c_str(), 0200);
  WriteFile(InDir("in.b3d"), "vertex 1\r\n");
  struct Case {
    const char* what;
    std::string probe;  // a command that must fail for the permission to hold
    const char* source;
    const char* target;
    const char* location;
  };
  const Case cases[] = {
      {"an unwritable directory", "2>/dev/null : > " + InDir("locked/probe"), "in.b3d",
       "locked/out.b3d", "0000:0278"},
      {"an unreadable source", "cat " + InDir("secret.b3d") + " >/dev/null 2>&1", "secret.b3d",
       "out.b3d", "0000:0214"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (RunAsNobody(c.probe) == 0) B3D_LACKING("a user whom permissions hold back (nobody passes them here)");
    SessionOptions options = Options();
    options.unprivileged = geteuid() == 0;
    Outcome outcome = RunWithNames(c.source, c.target, options);
    EXPECT_EQ(outcome.exit_code, 5);
    EXPECT_EQ(outcome.output, Report(5, c.location));
  }
}

// A umask that takes every write bit makes a read-only target, but the run
// that creates it still writes it whole (as an unprivileged user, for whom
// the bits hold).
TEST_F(FilesTest, ANewTargetUnderAUmaskWithoutWriteBitsIsWrittenWhole) {
  B3D_SKIP_UNLESS_NOBODY_CAN_RUN_IT();
  WriteFile(InDir("in.b3d"), "vertex 1,2,3\r\nface 1,2,3\r\n");
  SessionOptions options = Options();
  options.unprivileged = geteuid() == 0;
  options.wrapper = kUmaskWithoutWriteBits;
  Outcome outcome = RunWithNames("in.b3d", "out.b3d", options);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.output, "");
  EXPECT_EQ(ReadFile(InDir("out.b3d")), "vertex -1,2,3\r\nface 3,2,1\r\n");
  EXPECT_EQ(PermissionBits(InDir("out.b3d")), 0444);
}

TEST_F(FilesTest, TheSourceIsNeverItsOwnTarget) {
  const std::string original = "vertex 1,2,3\r\nface 1,2,3\r\n";
  WriteFile(InDir("obj.b3d"), original);
  ASSERT_EQ(link(InDir("obj.b3d").c_str(), InDir("hard.b3d").c_str()), 0);
  ASSERT_EQ(symlink("obj.b3d", InDir("soft.b3d").c_str()), 0);
  // The same file under its own name, a hard link, a symbolic link and another spelling. Comparing
  // names would miss the last three, so the files themselves have to be compared.
  for (const char* target : {"obj.b3d", "hard.b3d", "soft.b3d", "./obj.b3d"}) {
    Outcome outcome = RunWithNames("obj.b3d", target);
    EXPECT_EQ(outcome.exit_code, 5) << target;
    EXPECT_EQ(outcome.output, Report(5, "0000:0278")) << target;
    // Unchanged content also shows that the refusal comes before the target is cut; a cut would
    // have emptied the source.
    EXPECT_EQ(ReadFile(InDir("obj.b3d")), original) << target;
  }
}

TEST_F(FilesTest, TheSourceOnStandardInputIsNeverItsOwnTarget) {
  const std::string original = "vertex 1,2,3\r\n";
  WriteFile(InDir("obj.b3d"), original);
  SessionOptions named = Options();
  named.input = Redirect::File(InDir("obj.b3d"), O_RDONLY);
  // An empty source name stands for standard input, so here the source has no name that could be
  // compared with the target's.
  Outcome outcome = RunWithNames("", "obj.b3d", named);
  EXPECT_EQ(outcome.exit_code, 5);
  EXPECT_EQ(ReadFile(InDir("obj.b3d")), original);

  SessionOptions both = Options();  // <obj.b3d >>obj.b3d
  both.input = Redirect::File(InDir("obj.b3d"), O_RDONLY);
  both.output = Redirect::File(InDir("obj.b3d"), O_WRONLY | O_APPEND);
  outcome = RunWithNames("", "", both);
  EXPECT_EQ(outcome.exit_code, 5);
  // The report goes to standard output, which is the source file itself. O_APPEND puts it behind
  // the original bytes; from offset 0 it would overwrite them.
  EXPECT_EQ(ReadFile(InDir("obj.b3d")), original + Report(5, "0000:0278"));
}

// The rule against a source as its own target does not extend to a device such as /dev/null.
TEST_F(FilesTest, DevicesMayBeBothSourceAndTarget) {
  Outcome outcome = RunWithNames("/dev/null", "/dev/null");
  EXPECT_EQ(outcome.exit_code, 0);
}

TEST_F(FilesTest, EmptyNamesReadAPipeAndWriteTheRedirectedOutput) {
  SessionOptions options = Options();
  options.input = Redirect::Pipe();
  // The byte 1A ends the object, so the text after it must not reach the target. The second line
  // ends in LF alone and comes out with CR LF.
  options.input_bytes = "vertex 1,2,3\r\nface 1,2,3\n\x1a" "ignored";
  options.output = Redirect::File(InDir("out.b3d"), O_WRONLY | O_CREAT | O_TRUNC);
  Outcome outcome = RunWithNames("", "", options);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(ReadFile(InDir("out.b3d")), "vertex -1,2,3\r\nface 3,2,1\r\n");
}

TEST_F(FilesTest, AClosedStandardHandleGives6) {
  SessionOptions no_input = Options();
  no_input.input = Redirect::Closed();
  Outcome outcome = RunWithNames("", "/dev/null", no_input);
  EXPECT_EQ(outcome.exit_code, 6);  // at the source's step: no target is asked for
  EXPECT_EQ(outcome.output, Report(6, "0000:0214"));
  EXPECT_EQ(outcome.screen.find(kSecondPrompt), std::string::npos);

  WriteFile(InDir("in.b3d"), "vertex 1\r\n");
  SessionOptions no_output = Options();
  // With descriptor 1 closed, a later open may be given that number, so an empty target name must
  // end in 6 and not in writing to whatever file holds it.
  no_output.output = Redirect::Closed();
  outcome = RunWithNames("in.b3d", "", no_output);
  EXPECT_EQ(outcome.exit_code, 6);
  EXPECT_FALSE(FileExists(InDir("3")));
}

TEST_F(FilesTest, AClosedPipeIsAWriteFaultNotADeath) {
  WriteFile(InDir("in.b3d"), "vertex 1\r\n");
  SessionOptions options = Options();
  options.output = Redirect::BrokenPipe();
  Outcome outcome = RunWithNames("in.b3d", "", options);
  // 141 is 128 plus signal 13. The output of 11 bytes is first written at the close, which is why
  // the closing message still appears.
  EXPECT_EQ(outcome.exit_code, 160);  // not 141, the death by SIGPIPE
  EXPECT_NE(outcome.screen.find("Fertig."), std::string::npos);
}

// The Break while the conversion waits for its source ends the run at
// once, before the full disk that the rest would have met: "^C", 255, no
// report and no target.
TEST_F(FilesTest, ABreakWhileTheConversionWaitsEndsWithCtrlCAndNoReport) {
  SessionOptions options = Options();
  options.file_size_limit = 200;
  PtySession session(kProgram, options);
  int writer = StartWithPipeSource(session, "out.b3d");  // the program now waits for the pipe
  ASSERT_GE(writer, 0);
  session.Signal(SIGINT);  // pressed while the conversion waits for its source
  EXPECT_EQ(session.Finish(), 255);
  close(writer);
  EXPECT_EQ(session.Output(), "");
  EXPECT_NE(session.ScreenText().find("^C"), std::string::npos);
  EXPECT_EQ(session.ScreenText().find("Fertig."), std::string::npos);
  EXPECT_FALSE(FileExists(InDir("out.b3d")));
}

TEST_F(FilesTest, LongNamesAreUsedWhole) {
  // A path of 99 characters to an existing object, a target of 100.
  std::string folder = std::string(60, 'd');
  // The lengths add up as 60 + 1 + 34 + 4 = 99 for the source and 60 + 1 + 35 + 4 = 100 for the
  // target.
  std::filesystem::create_directory(InDir(folder));
  std::string source = folder + "/" + std::string(34, 's') + ".b3d";
  ASSERT_EQ(source.size(), 99u);
  WriteFile(InDir(source), "vertex 1\r\n");
  std::string target = folder + "/" + std::string(35, 't') + ".b3d";
  Outcome outcome = RunWithNames(source, target);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(ReadFile(InDir(target)), "vertex -1\r\n");
  // Just the source and the target: a target under a shortened name or a temporary file left
  // behind would not pass unnoticed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(InDir(folder)), {}), 2);
}

TEST_F(FilesTest, AnExistingTargetIsCutAndWrittenAnew) {
  WriteFile(InDir("in.b3d"), "face 1,2\r\n");
  // Far longer than the 10 bytes that replace it, so any old content that was not cut would show
  // behind them.
  WriteFile(InDir("out.b3d"), std::string(5000, 'x'));
  Outcome outcome = RunWithNames("in.b3d", "out.b3d");
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(ReadFile(InDir("out.b3d")), "face 2,1\r\n");
}

}  // namespace
}  // namespace b3d::testing
