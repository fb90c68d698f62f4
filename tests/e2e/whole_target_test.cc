// An existing target is replaced only by a whole mirror: full file
// systems, interrupts in both forms, parallel runs, links; the end of the
// data is final; calls on pipes finish their work.
#include <poll.h>
#include <sys/xattr.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "command_line_run.h"

namespace b3d::testing {
namespace {

const std::string kOld = "; the old target\r\nvertex 9,9,9\r\n";

std::string Vertices(int count, const char* x) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string("vertex ") + x + ",2.000,3.000\r\n";
  return text;
}

// About 150 KB of a real object, so that a run takes a while.
std::string BigObject() {
  std::string text = "; Bahnsteigkante\r\n[MeshBuilder]\r\n";
  for (int i = 0; text.size() < 150000; ++i) {
    text += "Vertex " + std::to_string(i % 50) + ".125,0.5," + std::to_string(i) + "\n";
    if (i % 4 == 3) text += "Face " + std::to_string(i - 3) + "," + std::to_string(i - 1) + "," + std::to_string(i) + "\r\n";
  }
  return text;
}

// What a test that mounts a file system in a mount namespace of its own
// lacks for it; "" when it lacks nothing.
std::string CannotMountAlone() {
  if (geteuid() != 0) return "root, to mount a file system";
  if (std::system("unshare -m --propagation private true 2>/dev/null") != 0) {
    return "a mount namespace of its own (unshare -m)";
  }
  return "";
}

class WholeTargetTest : public CommandLineTest {
 protected:
  std::string MirrorOf(const std::string& source) {
    WriteFile(InDir("expected-in.b3d"), source);
    EXPECT_EQ(Run({"expected-in.b3d", "expected.b3d"}).exit_code, 0);
    return ReadFile(InDir("expected.b3d"));
  }

  // Mirrors a pipe's data onto the old target, started under `wrapper`, and
  // sends `signo` once two blocks of the mirror are in the temporary file,
  // which, if `named`, has had a name from the start: the run ends by the
  // signal, with the old target kept and no temporary file left.
  void ExpectSignalToKeepTheOldTarget(int signo, const std::vector<std::string>& wrapper, bool named) {
    unlink(InDir("pipe.b3d").c_str());
    WriteFile(InDir("out.b3d"), kOld);
    FifoSource fifo(InDir("pipe.b3d"));
    Launch launch;
    launch.arguments = {"pipe.b3d", "out.b3d"};
    launch.wrapper = wrapper;
    pid_t pid = Start(launch);
    ASSERT_TRUE(fifo.Open());
    fifo.Write(Vertices(10, "1.000"));  // 270 bytes mirrored: two blocks go out
    EXPECT_TRUE(WaitForTemporarySize(dir_, 256));
    if (named) {
      EXPECT_EQ(TemporaryFiles(dir_).size(), 1u) << "named from the start";
    }
    kill(pid, signo);
    Ended ended = Wait(pid);
    EXPECT_EQ(ended.signal, signo);
    EXPECT_EQ(ended.errors, "");
    EXPECT_EQ(ReadFile(InDir("out.b3d")), kOld);
    EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
  }
};

// -------------------------------------------------------- file systems

// In a mount namespace of the run's own, so that nothing stays mounted:
// a tmpfs with room for the old target and not for the new one. A target
// with a second name, written over in place, keeps its old bytes under
// both names: the mirror did not fit before a byte was written over.
TEST_F(WholeTargetTest, AFullFileSystemKeepsTheOldTargetOrLeavesNone) {
  if (std::string lack = CannotMountAlone(); !lack.empty()) B3D_LACKING(lack);
  WriteFile(InDir("in.b3d"), BigObject());
  mkdir(InDir("full").c_str(), 0777);
  for (int kind = 0; kind < 3; ++kind) {
    bool old_target = kind > 0, linked = kind == 2;
    SCOPED_TRACE(linked ? "a hard-linked target" : old_target ? "an old target" : "a new target");
    Launch launch;
    launch.arguments = {"in.b3d", "full/out.b3d"};
    launch.wrapper = {
        "unshare", "-m", "--propagation", "private", "sh", "-c",
        std::string("mount -t tmpfs -o size=256k tmpfs full || exit 99; ") +
            (old_target ? "printf old > full/out.b3d; " : "") + (linked ? "ln full/out.b3d full/link.b3d; " : "") +
            "head -c 150000 /dev/zero > full/filler; \"$0\" \"$@\"; code=$?; "
            "cat full/out.b3d > kept.b3d 2>/dev/null; cat full/link.b3d > linked.b3d 2>/dev/null; "
            "ls -A full > listing; exit $code"};
    unlink(InDir("kept.b3d").c_str());
    Ended ended = Run(launch);
    ASSERT_NE(ended.exit_code, 99) << "no tmpfs";
    EXPECT_EQ(ended.exit_code, 101);
    EXPECT_EQ(ended.errors, "b3d-mirror: full/out.b3d: Datenträger voll (Fehler 101)\n");
    EXPECT_EQ(ReadFile(InDir("listing")), linked ? "filler\nlink.b3d\nout.b3d\n" : old_target ? "filler\nout.b3d\n" : "filler\n");
    if (old_target) {
      EXPECT_EQ(ReadFile(InDir("kept.b3d")), "old");
    }
    if (linked) {
      EXPECT_EQ(ReadFile(InDir("linked.b3d")), "old");
    }
  }
}

// overlayfs with its layers on two file systems: the file's device number
// differs from its folder's, which decides nothing; the target is renamed
// over, as on any file system that takes the rename, and the lower layer
// keeps its file.
TEST_F(WholeTargetTest, AnOverlayTargetIsRenamedOver) {
  if (std::string lack = CannotMountAlone(); !lack.empty()) B3D_LACKING(lack);
  if (std::string lack = StraceCannotTrace(); !lack.empty()) B3D_LACKING(lack);
  WriteFile(InDir("in.b3d"), BigObject());
  const std::string mirror = MirrorOf(BigObject());
  for (const char* folder : {"lower", "upper", "merged"}) mkdir(InDir(folder).c_str(), 0777);
  Launch launch;
  launch.arguments = {"in.b3d", "merged/out.b3d"};
  launch.wrapper = {
      "unshare", "-m", "--propagation", "private", "sh", "-c",
      "mount -t tmpfs tmpfs lower && mount -t tmpfs tmpfs upper && mkdir upper/u upper/w && "
      "printf old > lower/out.b3d && "
      "mount -t overlay overlay -o lowerdir=lower,upperdir=upper/u,workdir=upper/w merged || exit 99; "
      "strace -qq -o trace -e trace=renameat,renameat2,pwrite64 \"$0\" \"$@\"; code=$?; "
      "cat merged/out.b3d > merged.b3d; cat lower/out.b3d > lower.b3d; exit $code"};
  Ended ended = Run(launch);
  ASSERT_NE(ended.exit_code, 99) << "no overlayfs";
  EXPECT_EQ(ended.exit_code, 0) << ended.errors;
  EXPECT_NE(ReadFile(InDir("trace")).find("\"out.b3d\") = 0"), std::string::npos) << ReadFile(InDir("trace"));
  EXPECT_EQ(ReadFile(InDir("trace")).find("pwrite64"), std::string::npos);
  EXPECT_TRUE(ReadFile(InDir("merged.b3d")) == mirror);
  EXPECT_EQ(ReadFile(InDir("lower.b3d")), "old");
}

// A power cut right after the run ended with 0: an ext4 file system shut
// down without writing what its journal holds, its image copied as it then
// is (the unmount would still write the device's cache) and mounted, has
// the whole mirror under the target's names and no temporary file, for a
// new target, one renamed over and one written over in place.
TEST_F(WholeTargetTest, APowerCutAfterTheRunKeepsTheWholeMirrorAndNothingElse) {
  if (std::string lack = CannotMountAlone(); !lack.empty()) B3D_LACKING(lack);
  if (std::system("mkfs.ext4 -V >/dev/null 2>&1") != 0) B3D_LACKING("mkfs.ext4 (e2fsprogs)");
  WriteFile(InDir("in.b3d"), BigObject());
  const std::string mirror = MirrorOf(BigObject());
  const std::map<std::string, std::string> kinds = {
      {"new", ""},
      {"renamed over", "printf old > disk/out.b3d"},
      {"in place", "printf old > disk/out.b3d && ln disk/out.b3d disk/second.b3d"}};
  for (const auto& [kind, prepare] : kinds) {
    SCOPED_TRACE(kind);
    unlink(InDir("after.b3d").c_str());
    unlink(InDir("second.b3d").c_str());
    Launch launch;
    launch.arguments = {"in.b3d", "disk/out.b3d"};
    launch.wrapper = {
        "unshare", "-m", "--propagation", "private", "sh", "-c",
        "rm -f disk.img cut.img && truncate -s 32M disk.img && mkfs.ext4 -q -F disk.img >/dev/null 2>&1 && "
        "mkdir -p disk && mount -o loop disk.img disk || exit 99; " +
            (prepare.empty() ? std::string("true") : prepare) +
            " && sync; \"$0\" \"$@\"; code=$?; " + B3D_SHUT_DOWN +
            " disk || exit 98; cp disk.img cut.img && umount disk && mount -o loop cut.img disk || exit 97; "
            "ls -A disk | grep -v '^lost+found$' > listing; cat disk/out.b3d > after.b3d; "
            "if [ -e disk/second.b3d ]; then cat disk/second.b3d > second.b3d; fi; umount disk; exit $code"};
    Ended ended = Run(launch);
    if (ended.exit_code == 99) B3D_LACKING("a loop device to mount an ext4 image on");
    ASSERT_EQ(ended.exit_code, 0) << ended.errors;
    EXPECT_TRUE(ReadFile(InDir("after.b3d")) == mirror);
    bool linked = kind == "in place";
    if (linked) {
      EXPECT_TRUE(ReadFile(InDir("second.b3d")) == mirror);
    }
    EXPECT_EQ(ReadFile(InDir("listing")), linked ? "out.b3d\nsecond.b3d\n" : "out.b3d\n");
  }
  unlink(InDir("disk.img").c_str());
  unlink(InDir("cut.img").c_str());
}

// Without /proc a file without a name could not be named at the end: the
// temporary file is named from the start, and removed as ever. (The
// sanitizers' runtime reads /proc itself.)
#ifndef B3D_SANITIZED
TEST_F(WholeTargetTest, WithoutProcTheTemporaryFileIsNamedFromTheStart) {
  if (std::string lack = CannotMountAlone(); !lack.empty()) B3D_LACKING(lack);
  WriteFile(InDir("in.b3d"), "vertex 1,2,3\r\n");
  for (bool old_target : {true, false}) {
    SCOPED_TRACE(old_target ? "an old target" : "a new target");
    unlink(InDir("out.b3d").c_str());
    if (old_target) WriteFile(InDir("out.b3d"), kOld);
    Launch launch;
    launch.arguments = {"in.b3d", "out.b3d"};
    launch.wrapper = {"unshare", "-m", "--propagation", "private", "sh", "-c",
                      "mount -t tmpfs tmpfs /proc || exit 99; \"$0\" \"$@\""};
    Ended ended = Run(launch);
    ASSERT_NE(ended.exit_code, 99);
    EXPECT_EQ(ended.exit_code, 0) << ended.errors;
    EXPECT_EQ(ReadFile(InDir("out.b3d")), "vertex -1,2,3\r\n");
    EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
  }
}

// A temporary file with a name is there for an ending signal to leave
// behind: the handler removes it, for the interrupts as for any other.
TEST_F(WholeTargetTest, WithoutProcAnEndingSignalRemovesTheNamedTemporaryFile) {
  if (std::string lack = CannotMountAlone(); !lack.empty()) B3D_LACKING(lack);
  for (int signo : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) {
    SCOPED_TRACE(strsignal(signo));
    ASSERT_NO_FATAL_FAILURE(ExpectSignalToKeepTheOldTarget(
        signo, {"unshare", "-m", "--propagation", "private", "sh", "-c",
                "mount -t tmpfs tmpfs /proc || exit 99; exec \"$0\" \"$@\""},
        true));
  }
}

// The dialogue names a temporary file on its screen's report only when it
// holds the whole mirror: an unfinished one that could not be removed
// (a full disk, then a failed unlink) is left with the report alone.
TEST_F(WholeTargetTest, WithoutProcTheDialogueNamesNoUnfinishedTemporaryFile) {
  if (std::string lack = CannotMountAlone(); !lack.empty()) B3D_LACKING(lack);
  if (std::string lack = StraceCannotInject(); !lack.empty()) B3D_LACKING(lack);
  std::string source;
  for (int i = 0; i < 200; ++i) source += "vertex 1,2,3\r\n";
  WriteFile(InDir("in.b3d"), source);
  SessionOptions options = Options();
  options.file_size_limit = 1000;
  options.wrapper = {"unshare", "-m", "--propagation", "private", "sh", "-c",
                     "mount -t tmpfs tmpfs /proc || exit 99; "
                     "exec strace -o /dev/null -qq -e inject=unlinkat:error=EIO \"$0\" \"$@\""};
  Outcome outcome = RunWithNames("in.b3d", "out.b3d", options);
  ASSERT_NE(outcome.exit_code, 99);
  EXPECT_EQ(outcome.exit_code, 101);
  EXPECT_EQ(outcome.output.rfind("Runtime error 101 at 0000:", 0), 0u) << outcome.output;
  EXPECT_EQ(outcome.output.size(), 33u) << outcome.output;
  EXPECT_FALSE(FileExists(InDir("out.b3d")));
  std::vector<std::string> left = TemporaryFiles(dir_);
  EXPECT_EQ(left.size(), 1u) << "the unlink failed";
  for (const std::string& name : left) unlink(InDir(name).c_str());
}
#endif  // B3D_SANITIZED

// ------------------------------------------------------------- links

TEST_F(WholeTargetTest, ATargetWithTwoHardLinksIsWrittenInPlace) {
  WriteFile(InDir("in.b3d"), "vertex 1,2,3\r\n");
  WriteFile(InDir("out.b3d"), kOld);
  ASSERT_EQ(link(InDir("out.b3d").c_str(), InDir("other-name.b3d").c_str()), 0);
  struct stat before, after;
  ASSERT_EQ(stat(InDir("out.b3d").c_str(), &before), 0);
  Ended ended = Run({"in.b3d", "out.b3d"});
  EXPECT_EQ(ended.exit_code, 0);
  ASSERT_EQ(stat(InDir("out.b3d").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadFile(InDir("other-name.b3d")), "vertex -1,2,3\r\n");
}

TEST_F(WholeTargetTest, ASymlinkedTargetStaysALinkAndItsFileIsReplaced) {
  WriteFile(InDir("in.b3d"), "vertex 1,2,3\r\n");
  mkdir(InDir("objects").c_str(), 0777);
  WriteFile(InDir("objects/real.b3d"), kOld);
  chmod(InDir("objects/real.b3d").c_str(), 0640);
  ASSERT_EQ(symlink("objects/real.b3d", InDir("out.b3d").c_str()), 0);
  Ended ended = Run({"in.b3d", "out.b3d"});
  EXPECT_EQ(ended.exit_code, 0);
  struct stat link_status, file_status;
  ASSERT_EQ(lstat(InDir("out.b3d").c_str(), &link_status), 0);
  EXPECT_TRUE(S_ISLNK(link_status.st_mode));
  EXPECT_EQ(ReadFile(InDir("objects/real.b3d")), "vertex -1,2,3\r\n");
  ASSERT_EQ(stat(InDir("objects/real.b3d").c_str(), &file_status), 0);
  EXPECT_EQ(file_status.st_mode & 07777, 0640u);
  EXPECT_EQ(TemporaryFiles(InDir("objects")), std::vector<std::string>{});
  EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
}

// The file a standard handle writes to is written through that handle, as
// `-` is: at its place, after what is already there, with what the shell
// writes after the run still reaching the file.
TEST_F(WholeTargetTest, ATargetThatIsTheFileStandardOutputHoldsIsWrittenThroughIt) {
  WriteFile(InDir("in.b3d"), "vertex 1,2,3\r\n");
  struct Case {
    const char* target;
    const char* redirection;
  };
  for (Case c : {Case{"/dev/stdout", ">>log.txt"}, Case{"/dev/fd/1", ">>log.txt"},
                 Case{"log.txt", ">>log.txt"}, Case{"/dev/stderr", "2>>log.txt >&2"}}) {
    SCOPED_TRACE(c.target);
    WriteFile(InDir("log.txt"), "first\n");
    Launch launch;
    launch.arguments = {"in.b3d", c.target};
    launch.wrapper = {"sh", "-c",
                      std::string("{ echo before; \"$0\" \"$@\"; echo \"after $?\"; } ") + c.redirection};
    Run(launch);
    EXPECT_EQ(ReadFile(InDir("log.txt")), "first\nbefore\nvertex -1,2,3\r\nafter 0\n");
    EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
  }
}

// As an ordinary user, for whom the permission holds: still 5, and kept.
TEST_F(WholeTargetTest, AReadOnlyTargetIsStillRefused) {
  B3D_SKIP_UNLESS_NOBODY_CAN_RUN_IT();
  WriteFile(InDir("in.b3d"), "vertex 1,2,3\r\n");
  WriteFile(InDir("keep.b3d"), kOld);
  chmod(InDir("keep.b3d").c_str(), 0444);
  chmod(dir_.c_str(), 0777);
  Launch launch;
  launch.arguments = {"in.b3d", "keep.b3d"};
  launch.as_nobody = true;
  Ended ended = Run(launch);
  EXPECT_EQ(ended.exit_code, 5);
  EXPECT_EQ(ended.errors, "b3d-mirror: keep.b3d: Zugriff verweigert (Fehler 005)\n");
  EXPECT_EQ(ReadFile(InDir("keep.b3d")), kOld);
  EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
}

// --------------------------------------------------------------- signals

// Ended by the signal as before, with the old target kept and no
// temporary file left, for the interrupts and every other ending signal.
TEST_F(WholeTargetTest, AnEndingSignalKeepsTheOldTarget) {
  for (int signo : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGRTMIN}) {
    SCOPED_TRACE(strsignal(signo));
    ASSERT_NO_FATAL_FAILURE(ExpectSignalToKeepTheOldTarget(signo, {}, false));
  }
}

// In the dialogue: Ctrl-C typed during a slow conversion is acted on at
// "Fertig.", and then nothing is replaced; SIGTERM ends it at once.
TEST_F(WholeTargetTest, InTheDialogueCtrlCAndSigtermKeepTheOldTarget) {
  for (bool typed_ctrl_c : {true, false}) {
    SCOPED_TRACE(typed_ctrl_c ? "Ctrl-C" : "SIGTERM");
    unlink(InDir("pipe.b3d").c_str());
    WriteFile(InDir("out.b3d"), kOld);
    PtySession session(kProgram, Options());
    int writer = StartWithPipeSource(session, "out.b3d");
    ASSERT_GE(writer, 0);
    std::string lines = Vertices(10, "1.000");
    ASSERT_EQ(write(writer, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    ASSERT_TRUE(WaitForTemporarySize(dir_, 256));
    if (typed_ctrl_c) {
      session.Type("\x03");
      EXPECT_TRUE(session.WaitForText("^C"));
      EXPECT_EQ(session.ScreenText().find("Fertig."), std::string::npos);
    } else {
      session.Signal(SIGTERM);
    }
    EXPECT_EQ(session.Finish(), 255);
    close(writer);
    EXPECT_EQ(session.Output(), "");
    EXPECT_EQ(ReadFile(InDir("out.b3d")), kOld);
    EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
  }
}

// ------------------------------------------------------ parallel runs

// Twenty runs onto one target: whenever it is looked at, and at the end,
// it is the old target or one whole mirror.
TEST_F(WholeTargetTest, ParallelRunsOntoOneTargetLeaveOneWholeMirror) {
  const std::string source = BigObject();
  const std::string mirror = MirrorOf(source);
  WriteFile(InDir("in.b3d"), source);
  WriteFile(InDir("out.b3d"), kOld);
  std::vector<pid_t> runs;
  for (int i = 0; i < 20; ++i) {
    Launch launch;
    launch.arguments = {"in.b3d", "out.b3d"};
    runs.push_back(Start(launch));
  }
  std::vector<int> statuses(runs.size(), -1);
  int looks = 0;
  for (size_t left = runs.size(); left > 0; ++looks) {
    for (size_t i = 0; i < runs.size(); ++i) {
      if (statuses[i] == -1 && waitpid(runs[i], &statuses[i], WNOHANG) == runs[i]) --left;
    }
    std::string now = ReadFile(InDir("out.b3d"));
    ASSERT_TRUE(now == kOld || now == mirror) << "a mixed target of " << now.size() << " bytes";
  }
  for (int status : statuses) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_GT(looks, 0);
  EXPECT_EQ(ReadFile(InDir("out.b3d")), mirror);
  EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
}

// A target with a second link is written in place; runs onto it take
// turns, so it ends as one whole mirror of one of the sources.
TEST_F(WholeTargetTest, ParallelRunsOntoATargetWrittenInPlaceTakeTurns) {
  const std::string big = BigObject();
  const std::string small = Vertices(300, "1.5");
  const std::string big_mirror = MirrorOf(big);
  const std::string small_mirror = MirrorOf(small);
  WriteFile(InDir("big.b3d"), big);
  WriteFile(InDir("small.b3d"), small);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    unlink(InDir("out.b3d").c_str());
    unlink(InDir("link.b3d").c_str());
    WriteFile(InDir("out.b3d"), kOld);
    ASSERT_EQ(link(InDir("out.b3d").c_str(), InDir("link.b3d").c_str()), 0);
    std::vector<pid_t> runs;
    for (int i = 0; i < 20; ++i) {
      Launch launch;
      launch.arguments = {i % 2 == 0 ? "big.b3d" : "small.b3d", "out.b3d"};
      runs.push_back(Start(launch));
    }
    for (pid_t run : runs) {
      int status = -1;
      waitpid(run, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::string now = ReadFile(InDir("out.b3d"));
    EXPECT_TRUE(now == big_mirror || now == small_mirror) << "a mixed target of " << now.size() << " bytes";
    EXPECT_EQ(ReadFile(InDir("link.b3d")), now);
  }
}

// -------------------------------------------------------- end of data

const std::string kGrowingLine = "Vertex 1301,2,3\r\n";  // 17 bytes
const std::string kGrownLine = "Vertex -1301,2,3\r\n";

// Each line of `target` but the last is a whole mirrored line; the last is
// one as far as the source had come.
void ExpectWholeLines(const std::string& target) {
  size_t last = target.size() < 3 ? 0 : target.rfind("\r\n", target.size() - 3);
  last = last == std::string::npos ? 0 : last + 2;
  for (size_t at = 0; at < last; at += kGrownLine.size()) {
    ASSERT_EQ(target.compare(at, kGrownLine.size(), kGrownLine), 0) << "at byte " << at;
  }
  std::string final_line = target.substr(last);
  ASSERT_GE(final_line.size(), 2u);
  EXPECT_EQ(kGrownLine.compare(0, final_line.size() - 2, final_line, 0, final_line.size() - 2), 0)
      << final_line;
}

// A source that grows while it is read: the run ends at the first end of
// the data it meets, so each line of the target is one line of the source
// (the last one perhaps as far as it had come), never a line cut in two.
// First as strace makes it happen for sure: the read of the block that
// holds the rest of the eighth line finds the end, as if that rest had not
// been written yet; then with a writer that appends while the run reads.
TEST_F(WholeTargetTest, AGrowingSourceIsNeverCutIntoMoreLines) {
  std::string eight;
  for (int i = 0; i < 8; ++i) eight += kGrowingLine;  // the first block ends in the eighth line
  WriteFile(InDir("grow.b3d"), eight);
  // The end met in the middle of the eighth line, by a read strace makes
  // give nothing; without strace the rounds below still run.
  std::string lack = StraceCannotInject();
  if (lack.empty()) {
    Launch traced;
    traced.arguments = {"grow.b3d", "out.b3d"};
    int first = OrdinalOf(traced, "read", "grow.b3d");
    ASSERT_GT(first, 0);
    traced.wrapper = {"strace", "-o", "/dev/null", "-qq", "-e", "trace=read", "-e",
                      "inject=read:retval=0:when=" + std::to_string(first + 1)};
    EXPECT_EQ(Run(traced).exit_code, 0);
    std::string seven;
    for (int i = 0; i < 7; ++i) seven += kGrownLine;
    EXPECT_EQ(ReadFile(InDir("out.b3d")), seven + "Vertex -13\r\n");
  }

  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    WriteFile(InDir("grow.b3d"), kGrowingLine);
    unlink(InDir("out.b3d").c_str());
    pid_t writer = fork();
    if (writer == 0) {
      // Each line in two writes, so that the reader can meet the end in between.
      int fd = open(InDir("grow.b3d").c_str(), O_WRONLY | O_APPEND);
      for (int i = 0; i < 200000; ++i) {
        if (write(fd, "Vertex 1", 8) != 8 || write(fd, "301,2,3\r\n", 9) != 9) _exit(1);
      }
      _exit(0);
    }
    Launch launch;
    launch.arguments = {"grow.b3d", "out.b3d"};
    Ended ended = Run(launch);
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(ended.exit_code, 0);
    ExpectWholeLines(ReadFile(InDir("out.b3d")));
  }
  if (!lack.empty()) B3D_LACKING(lack);
}

// A terminal as the source from the command line: Ctrl-D in the middle of
// a line hands over what was typed, a second one is the end of the data,
// and nothing typed after it is read or joined on.
TEST_F(WholeTargetTest, CtrlDEndsATerminalSourceForGood) {
  SessionOptions options = Options();
  options.input = Redirect::Terminal();
  options.arguments = {"-", "out.b3d"};
  PtySession session(kProgram, options);
  session.Type("vertex 1\x04");
  session.Settle(0.2);
  session.Type("\x04");
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(ReadFile(InDir("out.b3d")), "vertex -1\r\n");
}

// ----------------------------------------------------- standard handles

TEST_F(WholeTargetTest, ASourceWithoutIdentityTouchesNoTarget) {
  Launch closed;
  closed.arguments = {"-", "out.b3d"};
  closed.input.kind = Input::kClosed;
  Ended ended = Run(closed);
  EXPECT_EQ(ended.exit_code, 6);
  EXPECT_EQ(ended.errors, "b3d-mirror: -: Ungültiges Handle (Fehler 006)\n");
  EXPECT_FALSE(FileExists(InDir("out.b3d")));
}

// A pipe takes fewer bytes than handed (strace makes the first write take
// 10): the rest follows, and only those 10 bytes, which strace dropped,
// are missing.
// What a pipe carries until its writers have closed it; then it is closed.
std::string ReadUntilClosed(int fd) {
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
  close(fd);
  return bytes;
}

TEST_F(WholeTargetTest, AShortWriteToAPipeGoesOnWithTheRest) {
  if (std::string lack = StraceCannotInject(); !lack.empty()) B3D_LACKING(lack);
  WriteFile(InDir("in.b3d"), Vertices(30, "1.000"));
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  Launch launch;
  launch.arguments = {"in.b3d", "-"};
  int first = OrdinalOf(launch, "write", "write(1<");
  ASSERT_GT(first, 0);
  launch.output_fd = ends[1];
  launch.wrapper = {"strace", "-o", "/dev/null", "-qq", "-e", "trace=write", "-e",
                    "inject=write:retval=10:when=" + std::to_string(first)};
  pid_t pid = Start(launch);
  close(ends[1]);
  std::string out = ReadUntilClosed(ends[0]);
  Ended ended = Wait(pid);
  EXPECT_EQ(ended.exit_code, 0) << ended.errors;
  EXPECT_EQ(out, Vertices(30, "-1.000").substr(10));
}

// A write that takes nothing is never tried again: a full disk for a
// file, a write fault for anything else.
TEST_F(WholeTargetTest, AWriteThatTakesNothingStopsTheRun) {
  if (std::string lack = StraceCannotInject(); !lack.empty()) B3D_LACKING(lack);
  WriteFile(InDir("in.b3d"), Vertices(30, "1.000"));
  WriteFile(InDir("out.b3d"), kOld);
  for (const char* target : {"out.b3d", "-"}) {
    SCOPED_TRACE(target);
    bool file = std::string(target) == "out.b3d";
    Launch launch;
    launch.arguments = {"in.b3d", target};
    int first = OrdinalOf(launch, "write", file ? dir_ + "/" : "write(1<");
    WriteFile(InDir("out.b3d"), kOld);
    ASSERT_GT(first, 0);
    launch.wrapper = {"strace", "-o", "/dev/null", "-qq", "-e", "trace=write", "-e",
                      "inject=write:retval=0:when=" + std::to_string(first)};
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    launch.output_fd = ends[1];
    pid_t pid = Start(launch);
    close(ends[1]);
    ReadUntilClosed(ends[0]);
    Ended ended = Wait(pid);
    EXPECT_EQ(ended.exit_code, file ? 101 : 160);
    EXPECT_EQ(ReadFile(InDir("out.b3d")), kOld);
  }
}

// The same where the whole mirror is copied over a target with a second
// name: a copy that takes nothing is a full disk, the old target keeps its
// bytes under both names, and the mirror is kept aside whole.
TEST_F(WholeTargetTest, ACopyOverTheOldTargetThatTakesNothingKeepsTheMirror) {
  if (std::string lack = StraceCannotInject(); !lack.empty()) B3D_LACKING(lack);
  WriteFile(InDir("in.b3d"), Vertices(30, "1.000"));
  WriteFile(InDir("out.b3d"), kOld);
  ASSERT_EQ(link(InDir("out.b3d").c_str(), InDir("other-name.b3d").c_str()), 0);
  Launch launch;
  launch.arguments = {"in.b3d", "out.b3d"};
  launch.wrapper = {"strace", "-o", "/dev/null", "-qq", "-e", "trace=pwrite64", "-e",
                    "inject=pwrite64:retval=0:when=1"};
  Ended ended = Run(launch);
  EXPECT_EQ(ended.exit_code, 101);
  const std::string said = "b3d-mirror: out.b3d: Fehler 101, die Spiegelung liegt in ";
  ASSERT_EQ(ended.errors.rfind(said, 0), 0u) << ended.errors;
  std::string kept = ended.errors.substr(said.size());
  ASSERT_FALSE(kept.empty());
  kept.pop_back();  // the line's end
  EXPECT_EQ(ReadFile(kept), Vertices(30, "-1.000"));
  EXPECT_EQ(ReadFile(InDir("out.b3d")), kOld);
  EXPECT_EQ(ReadFile(InDir("other-name.b3d")), kOld);
  unlink(kept.c_str());
}

// Whether the process waits in poll (a sign that it waits for a handle to
// be ready); false once it has ended or after 10 seconds.
bool WaitsInPoll(pid_t pid) {
  for (int i = 0; i < 1000; ++i) {
    std::string call = ReadFile("/proc/" + std::to_string(pid) + "/syscall");
    if (call.rfind("7 ", 0) == 0 || call.rfind("271 ", 0) == 0) return true;
    siginfo_t ended{};
    if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != 0) {
      return false;
    }
    usleep(10000);
  }
  return false;
}

void MakeNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// A standard input left non-blocking by whoever started the program, with
// nothing in it yet: the run waits for it, and fails nothing.
TEST_F(WholeTargetTest, ANonBlockingEmptyInputIsWaitedFor) {
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  MakeNonBlocking(input[0]);
  Launch launch;
  launch.arguments = {"-", "out.b3d"};
  launch.input_fd = input[0];
  pid_t pid = Start(launch);
  close(input[0]);
  EXPECT_TRUE(WaitsInPoll(pid));
  const std::string source = Vertices(20, "1.000");
  ASSERT_EQ(write(input[1], source.data(), source.size()), static_cast<ssize_t>(source.size()));
  close(input[1]);
  Ended ended = Wait(pid);
  EXPECT_EQ(ended.exit_code, 0) << ended.errors;
  EXPECT_EQ(ReadFile(InDir("out.b3d")), Vertices(20, "-1.000"));
}

// The same for a standard output that is full when the run begins.
TEST_F(WholeTargetTest, ANonBlockingFullOutputIsWaitedFor) {
  WriteFile(InDir("in.b3d"), Vertices(200, "1.000"));
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  MakeNonBlocking(output[1]);
  std::string filler(4096, 'f');
  size_t filled = 0;
  for (ssize_t n; (n = write(output[1], filler.data(), filler.size())) > 0;) filled += static_cast<size_t>(n);
  Launch launch;
  launch.arguments = {"in.b3d", "-"};
  launch.output_fd = output[1];
  pid_t pid = Start(launch);
  close(output[1]);
  EXPECT_TRUE(WaitsInPoll(pid));
  std::string out = ReadUntilClosed(output[0]);
  Ended ended = Wait(pid);
  EXPECT_EQ(ended.exit_code, 0) << ended.errors;
  ASSERT_GE(out.size(), filled);
  EXPECT_EQ(out.substr(filled), Vertices(200, "-1.000"));
}

// ------------------------------------------------------------ the race

// As root, into a folder of another user's: that user swaps the target's
// name between a file of her own and a link to a file of root's in a
// folder of root's, as fast as she can, while 300 runs go. Root's file is
// never changed, never given to her, and no file appears beside it.
TEST_F(WholeTargetTest, ASwappedLinkNeverHandsARootFileToAnotherUser) {
  if (geteuid() != 0) B3D_LACKING("root, to run as root against another user");
  chmod(dir_.c_str(), 0755);
  WriteFile(InDir("in.b3d"), "vertex 1,2,3\r\nface 1,2,3\r\n");
  mkdir(InDir("victim").c_str(), 0700);
  WriteFile(InDir("victim/victim.b3d"), kOld);
  chmod(InDir("victim/victim.b3d").c_str(), 0600);
  mkdir(InDir("user").c_str(), 0755);
  ASSERT_EQ(chown(InDir("user").c_str(), 65534, 65534), 0);
  pid_t swapper = fork();
  if (swapper == 0) {
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(1);
    const std::string own = InDir("user/own.tmp"), link = InDir("user/link.tmp"), out = InDir("user/out.b3d");
    for (;;) {
      int fd = open(own.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (fd >= 0) close(fd);
      rename(own.c_str(), out.c_str());
      if (symlink(InDir("victim/victim.b3d").c_str(), link.c_str()) == 0) rename(link.c_str(), out.c_str());
    }
  }
  std::map<int, int> codes;
  for (int run = 0; run < 300; ++run) ++codes[Run({"in.b3d", "user/out.b3d"}).exit_code];
  kill(swapper, SIGKILL);
  waitpid(swapper, nullptr, 0);
  struct stat victim;
  ASSERT_EQ(stat(InDir("victim/victim.b3d").c_str(), &victim), 0);
  EXPECT_EQ(ReadFile(InDir("victim/victim.b3d")), kOld);
  EXPECT_EQ(victim.st_uid, 0u);
  EXPECT_EQ(victim.st_gid, 0u);
  EXPECT_EQ(victim.st_mode & 07777, 0600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(InDir("victim")), {}), 1);
  for (auto [code, count] : codes) EXPECT_TRUE(code == 0 || code == 5) << count << " runs ended with " << code;
  EXPECT_GT(codes[0], 0);  // the runs that found her own file mirrored into it
}

// As root, a link of another user's leads only to a file of hers: to one
// of root's, or to none yet, the run stops with 5 and writes nothing.
TEST_F(WholeTargetTest, AsRootALinkOfAnotherUsersLeadsOnlyToAFileOfHers) {
  if (geteuid() != 0) B3D_LACKING("root, to run as root against another user");
  WriteFile(InDir("in.b3d"), "vertex 1,2,3\r\n");
  WriteFile(InDir("roots.b3d"), kOld);
  WriteFile(InDir("hers.b3d"), kOld);
  ASSERT_EQ(chown(InDir("hers.b3d").c_str(), 65534, 65534), 0);
  struct Case {
    const char* link;
    const char* to;
    int exit_code;
  };
  for (Case c : {Case{"to-roots.b3d", "roots.b3d", 5}, Case{"to-none.b3d", "none.b3d", 5},
                 Case{"to-hers.b3d", "hers.b3d", 0}}) {
    SCOPED_TRACE(c.link);
    ASSERT_EQ(symlink(c.to, InDir(c.link).c_str()), 0);
    ASSERT_EQ(lchown(InDir(c.link).c_str(), 65534, 65534), 0);
    Ended ended = Run({"in.b3d", c.link});
    EXPECT_EQ(ended.exit_code, c.exit_code);
    if (c.exit_code == 5) {
      EXPECT_EQ(ended.errors, std::string("b3d-mirror: ") + c.link + ": Zugriff verweigert (Fehler 005)\n");
    }
  }
  EXPECT_EQ(ReadFile(InDir("roots.b3d")), kOld);
  EXPECT_FALSE(FileExists(InDir("none.b3d")));
  EXPECT_EQ(ReadFile(InDir("hers.b3d")), "vertex -1,2,3\r\n");
  struct stat hers;
  ASSERT_EQ(stat(InDir("hers.b3d").c_str(), &hers), 0);
  EXPECT_EQ(hers.st_uid, 65534u);
  EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
}

// ------------------------------------------------------ kill and power

// SIGKILL at 100 moments of a run: only the old target or the whole mirror
// is there, and no other file. Two moments no call can close: the one
// between giving the whole, synced mirror its name and its rename, and,
// for a target written over in place (a second name), the copy over it. A
// SIGKILL there leaves the named file, which holds the whole mirror, so
// that nothing is lost; the first is rare.
TEST_F(WholeTargetTest, ASigkillAtAnyMomentLeavesTheOldTargetOrTheNewAndNothingElse) {
  const std::string source = BigObject();
  const std::string mirror = MirrorOf(source);
  unlink(InDir("expected.b3d").c_str());
  unlink(InDir("expected-in.b3d").c_str());
  WriteFile(InDir("in.b3d"), source);
  std::mt19937 random(25);
  std::map<std::string, int> seen;
  for (int run = 0; run < 100; ++run) {
    bool linked = run % 4 == 3;
    unlink(InDir("out.b3d").c_str());
    unlink(InDir("link.b3d").c_str());
    WriteFile(InDir("out.b3d"), kOld);
    if (linked) {
      ASSERT_EQ(link(InDir("out.b3d").c_str(), InDir("link.b3d").c_str()), 0);
    }
    Launch launch;
    launch.arguments = {"in.b3d", "out.b3d"};
    pid_t pid = Start(launch);
    usleep(std::uniform_int_distribution<useconds_t>(0, 6000)(random));
    kill(pid, SIGKILL);
    Wait(pid);
    std::string now = ReadFile(InDir("out.b3d"));
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    bool kept = false;
    for (const std::string& name : TemporaryFiles(dir_)) {
      EXPECT_EQ(ReadFile(InDir(name)), mirror) << "run " << run;
      kept = true;
      ++seen[linked ? "kept while copied over" : "named"];
      names.erase(name);
      unlink(InDir(name).c_str());
    }
    ASSERT_TRUE(now == kOld || now == mirror || (linked && kept)) << "run " << run << ": " << now.size() << " bytes";
    ++seen[now == kOld ? "old" : now == mirror ? "new" : "cut while copied over"];
    std::set<std::string> expected = {"in.b3d", "out.b3d", ".stdout", ".stderr"};
    if (linked) expected.insert("link.b3d");
    ASSERT_EQ(names, expected) << "run " << run;
  }
  EXPECT_GT(seen["old"], 0);
  EXPECT_LE(seen["named"], 10);
}

// The folder is synced after the rename, so that the new name survives a
// power cut right after exit 0; a new target's too, which takes its name
// in one link, no name of its own before.
TEST_F(WholeTargetTest, TheFolderIsSyncedAfterTheRename) {
  if (std::string lack = StraceCannotTrace(); !lack.empty()) B3D_LACKING(lack);
  WriteFile(InDir("in.b3d"), "vertex 1,2,3\r\n");
  for (bool old_target : {true, false}) {
    SCOPED_TRACE(old_target ? "an old target" : "a new target");
    unlink(InDir("out.b3d").c_str());
    if (old_target) WriteFile(InDir("out.b3d"), kOld);
    Launch launch;
    launch.arguments = {"in.b3d", "out.b3d"};
    launch.wrapper = {"strace", "-qq", "-y", "-o", InDir("trace"), "-e", "trace=fsync,renameat,renameat2,linkat"};
    ASSERT_EQ(Run(launch).exit_code, 0);
    std::string trace = ReadFile(InDir("trace"));
    size_t file_sync = trace.find("fsync(");
    size_t named = trace.find("linkat(", file_sync);
    ASSERT_NE(named, std::string::npos) << trace;
    size_t renamed = old_target ? trace.find("rename", named) : trace.find("\"out.b3d\"", named);
    ASSERT_NE(renamed, std::string::npos) << trace;
    EXPECT_EQ(trace.find("rename") == std::string::npos, !old_target) << trace;
    size_t folder_sync = trace.find("fsync(", renamed);
    ASSERT_NE(folder_sync, std::string::npos) << trace;
    EXPECT_NE(trace.find(dir_ + ">)", folder_sync), std::string::npos) << trace;
    EXPECT_EQ(ReadFile(InDir("out.b3d")), "vertex -1,2,3\r\n");
  }
}

// ------------------------------------------------------------ attributes

// A POSIX ACL (a user's entry) and a user attribute, in binary as the
// kernel takes them.
std::string AclForUser(uint32_t user) {
  auto entry = [](uint16_t tag, uint16_t permissions, uint32_t id) {
    std::string bytes(8, '\0');
    std::memcpy(&bytes[0], &tag, 2);
    std::memcpy(&bytes[2], &permissions, 2);
    std::memcpy(&bytes[4], &id, 4);
    return bytes;
  };
  uint32_t version = 2;
  std::string acl(reinterpret_cast<const char*>(&version), 4);
  acl += entry(0x01, 6, 0xFFFFFFFF) + entry(0x02, 6, user) + entry(0x04, 4, 0xFFFFFFFF) +
         entry(0x10, 6, 0xFFFFFFFF) + entry(0x20, 4, 0xFFFFFFFF);
  return acl;
}

TEST_F(WholeTargetTest, AclsAndExtendedAttributesSurviveARun) {
  WriteFile(InDir("in.b3d"), "vertex 1,2,3\r\n");
  WriteFile(InDir("out.b3d"), kOld);
  const std::string acl = AclForUser(65534);
  if (setxattr(InDir("out.b3d").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
      setxattr(InDir("out.b3d").c_str(), "user.comment", "keepme", 6, 0) != 0) {
    B3D_LACKING("ACLs and user attributes on the test's file system");
  }
  Ended ended = Run({"in.b3d", "out.b3d"});
  EXPECT_EQ(ended.exit_code, 0);
  EXPECT_EQ(ended.errors, "");
  EXPECT_EQ(ReadFile(InDir("out.b3d")), "vertex -1,2,3\r\n");
  char value[256];
  ssize_t length = getxattr(InDir("out.b3d").c_str(), "system.posix_acl_access", value, sizeof value);
  ASSERT_GT(length, 0);
  EXPECT_EQ(std::string(value, static_cast<size_t>(length)), acl);
  length = getxattr(InDir("out.b3d").c_str(), "user.comment", value, sizeof value);
  EXPECT_EQ(std::string(value, static_cast<size_t>(std::max<ssize_t>(length, 0))), "keepme");
}

// An attribute the new file cannot take fails nothing: the command line
// names it ("*" for a list that could not be read), and the run ends with 0.
TEST_F(WholeTargetTest, AnAttributeThatCannotBeKeptIsNamed) {
  if (std::string lack = StraceCannotInject(); !lack.empty()) B3D_LACKING(lack);
  WriteFile(InDir("in.b3d"), "vertex 1,2,3\r\n");
  WriteFile(InDir("out.b3d"), kOld);
  if (setxattr(InDir("out.b3d").c_str(), "user.comment", "keepme", 6, 0) != 0) {
    B3D_LACKING("user attributes on the test's file system");
  }
  struct Case {
    const char* fault;
    const char* attribute;
  };
  for (Case c : {Case{"inject=fsetxattr:error=EPERM", "user.comment"}, Case{"inject=flistxattr:error=EIO", "*"}}) {
    SCOPED_TRACE(c.fault);
    WriteFile(InDir("out.b3d"), kOld);
    ASSERT_EQ(setxattr(InDir("out.b3d").c_str(), "user.comment", "keepme", 6, 0), 0);
    Launch launch;
    launch.arguments = {"in.b3d", "out.b3d"};
    launch.wrapper = {"strace", "-o", "/dev/null", "-qq", "-e", c.fault};
    Ended ended = Run(launch);
    EXPECT_EQ(ended.exit_code, 0);
    EXPECT_EQ(ended.errors, std::string("b3d-mirror: out.b3d: Attribut ") + c.attribute + " nicht übernommen\n");
    EXPECT_EQ(ReadFile(InDir("out.b3d")), "vertex -1,2,3\r\n");
  }
}

// A walk replaces one target after another in one process: what one of
// them could not keep, or kept aside, is said of it alone, never again of
// the targets after it. Only the first call of the kind fails, whichever
// target the walk takes first.
TEST_F(WholeTargetTest, InAWalkWhatATargetCouldNotKeepIsSaidOfItAlone) {
  if (std::string lack = StraceCannotInject(); !lack.empty()) B3D_LACKING(lack);
  struct Case {
    const char* what;
    const char* fault;
    bool linked;  // each old target has a second name: written over in place
    int exit_code;
    const char* said;  // of the first target
    const char* summary;
  };
  const Case cases[] = {
      {"an attribute not kept", "inject=fsetxattr:error=EPERM:when=1", false, 0,
       ": Attribut user.comment nicht übernommen", "b3d-mirror: 3 Objekte gespiegelt, 0 Dateien kopiert, 0 Fehler"},
      {"a mirror kept aside", "inject=pwrite64:error=EACCES:when=1", true, 5,
       ": Fehler 005, die Spiegelung liegt in ", "b3d-mirror: 2 Objekte gespiegelt, 0 Dateien kopiert, 1 Fehler"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(InDir("objects"));
    std::filesystem::remove_all(InDir("mirrored"));
    mkdir(InDir("objects").c_str(), 0777);
    mkdir(InDir("mirrored").c_str(), 0777);
    for (const char* name : {"a.b3d", "b.b3d", "c.b3d"}) {
      WriteFile(InDir("objects/") + name, "vertex 1,2,3\r\n");
      std::string old = InDir("mirrored/") + name;
      WriteFile(old, kOld);
      if (setxattr(old.c_str(), "user.comment", "keepme", 6, 0) != 0) {
        B3D_LACKING("user attributes on the test's file system");
      }
      if (c.linked) {
        ASSERT_EQ(link(old.c_str(), (old + ".link").c_str()), 0);
      }
    }
    Launch launch;
    launch.arguments = {"objects", "mirrored"};
    launch.wrapper = {"strace", "-f", "-o", "/dev/null", "-qq", "-e", c.fault};
    Ended ended = Run(launch);
    EXPECT_EQ(ended.exit_code, c.exit_code);
    std::vector<std::string> lines;
    std::istringstream said(ended.errors);
    for (std::string line; std::getline(said, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << ended.errors;
    EXPECT_EQ(lines[0].rfind("b3d-mirror: mirrored/", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.said), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], c.summary);
  }
}

// ---------------------------------------------------- in place, whole

// A target with a second name fed from itself: the source is read to its
// end before a byte of the target is written over, so the target is the
// mirror of all of it.
TEST_F(WholeTargetTest, AnInPlaceTargetFedFromItselfBecomesTheMirrorOfAllOfIt) {
  std::string source;
  while (source.size() < 2000000) source += BigObject();
  const std::string mirror = MirrorOf(source);
  WriteFile(InDir("t.b3d"), source);
  ASSERT_EQ(link(InDir("t.b3d").c_str(), InDir("second.b3d").c_str()), 0);
  Launch launch;
  launch.arguments = {"-", "t.b3d"};
  launch.wrapper = {"sh", "-c", "cat t.b3d | \"$0\" \"$@\""};
  Ended ended = Run(launch);
  EXPECT_EQ(ended.exit_code, 0) << ended.errors;
  EXPECT_EQ(ended.errors, "");
  EXPECT_TRUE(ReadFile(InDir("t.b3d")) == mirror) << ReadFile(InDir("t.b3d")).size() << " bytes";
  EXPECT_TRUE(ReadFile(InDir("second.b3d")) == mirror);
  EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
}

}  // namespace
}  // namespace b3d::testing
