// A termination ends a run that waits, at whatever moment it lands: also
// one that lands after the program last looked at its flags and before its
// wait began. A preloaded library raises SIGTERM exactly there, before the
// first wait for a pipe's data or for another run's lock.
#include <sys/file.h>

#include <chrono>
#include <optional>

#include "command_line_run.h"
#include "run_helpers.h"

namespace b3d::testing {
namespace {

const std::string kSource = "vertex 1,2,3\r\n";
const std::string kOldTarget = "; the old target\r\n";

// The sanitizers' runtime wants to come first; the library intercepts no
// allocation, so it may come before them.
// (Built step by step: g++ 12 warns of a read past the literal otherwise.)
std::vector<std::string> TerminatingBefore(const std::string& wait) {
  std::string preload = "LD_PRELOAD=";
  preload += B3D_TERMINATE_BEFORE_WAIT;
  return {preload, "B3D_TERMINATE_BEFORE=" + wait, "ASAN_OPTIONS=verify_asan_link_order=0"};
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The target written in place (it has a second name), locked as another
// run that writes it holds it.
class HeldTarget {
 public:
  explicit HeldTarget(const std::string& path) {
    WriteFile(path, kOldTarget);
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    locked_ = link(path.c_str(), (path + ".link").c_str()) == 0 && fd_ >= 0 && flock(fd_, LOCK_EX) == 0;
  }
  ~HeldTarget() {
    if (fd_ >= 0) close(fd_);
  }
  bool Locked() const { return locked_; }

 private:
  int fd_ = -1;
  bool locked_ = false;
};

class TerminationTest : public CommandLineTest {
 protected:
  // Runs the dialogue with the termination raised before `wait`, types the
  // source's and the target's names, and checks that the run ends at once
  // by the termination, nothing written, the terminal as it was.
  void ExpectEndAtOnce(const std::string& wait, const std::string& source, const std::string& target) {
    SessionOptions options = Options();
    options.environment = TerminatingBefore(wait);
    PtySession session(kProgram, options);
    ASSERT_TRUE(session.WaitForText(kFirstPrompt));
    session.Type(source + "\r");
    ASSERT_TRUE(session.WaitForText(kSecondPrompt));
    auto start = std::chrono::steady_clock::now();
    session.Type(target + "\r");
    EXPECT_EQ(session.Finish(5), 255);
    EXPECT_LT(SecondsSince(start), 3.0);
    EXPECT_EQ(session.Output(), "");
    EXPECT_EQ(session.ScreenText().find("Fertig."), std::string::npos);
    EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()));
  }
};

TEST_F(TerminationTest, TheDialogueEndsAtOnceWhileItWaitsForAPipe) {
  SessionOptions options = Options();
  options.environment = TerminatingBefore("pipe");
  PtySession session(kProgram, options);
  auto start = std::chrono::steady_clock::now();
  int writer = StartWithPipeSource(session, "out.b3d");
  ASSERT_GE(writer, 0);
  EXPECT_EQ(session.Finish(5), 255);
  EXPECT_LT(SecondsSince(start), 3.0);
  EXPECT_EQ(session.Output(), "");
  EXPECT_EQ(session.ScreenText().find("Fertig."), std::string::npos);
  EXPECT_FALSE(FileExists(InDir("out.b3d")));
  EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
  EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()));
  close(writer);
}

// A FIFO that held more than a block when the program opened it, then is
// quiet: the read that waits for the rest comes after reads that did not
// wait, and waits all the same.
TEST_F(TerminationTest, TheDialogueEndsAtOnceWhileItWaitsForTheRestOfAPipe) {
  std::string given;
  while (given.size() < 300) given += kSource;
  ASSERT_EQ(mkfifo(InDir("pipe.b3d").c_str(), 0666), 0);
  int writer = open(InDir("pipe.b3d").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);  // never closed early
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, given.data(), given.size()), static_cast<ssize_t>(given.size()));
  ExpectEndAtOnce("pipe", "pipe.b3d", "out.b3d");
  EXPECT_FALSE(FileExists(InDir("out.b3d")));
  EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
  close(writer);
}

// A FIFO as the target that its reader does not read: the writes fill it,
// and the next one waits. A pipe of one page is full exactly when no write
// can go on.
TEST_F(TerminationTest, TheDialogueEndsAtOnceWhileItWaitsForAFullPipe) {
  std::string source;
  while (source.size() < 300000) source += kSource;
  WriteFile(InDir("in.b3d"), source);
  ASSERT_EQ(mkfifo(InDir("out.fifo").c_str(), 0666), 0);
  int reader = open(InDir("out.fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // never read
  ASSERT_GE(reader, 0);
  ASSERT_GT(fcntl(reader, F_SETPIPE_SZ, 4096), 0);
  ExpectEndAtOnce("pipe", "in.b3d", "out.fifo");
  close(reader);
}

TEST_F(TerminationTest, TheDialogueEndsAtOnceWhileItWaitsForTheTargetsLock) {
  WriteFile(InDir("in.b3d"), kSource);
  HeldTarget held(InDir("out.b3d"));
  ASSERT_TRUE(held.Locked());
  ExpectEndAtOnce("lock", "in.b3d", "out.b3d");
  EXPECT_EQ(ReadFile(InDir("out.b3d")), kOldTarget);
}

// Without the dialogue the termination ends the process by the signal, as
// it ends any other program.
TEST_F(TerminationTest, TheCommandLineEndsAtOnceWhileItWaitsForAPipeOrALock) {
  WriteFile(InDir("in.b3d"), kSource);
  for (const char* wait : {"pipe", "lock"}) {
    SCOPED_TRACE(wait);
    bool pipe = std::string(wait) == "pipe";
    unlink(InDir("out.b3d").c_str());
    unlink(InDir("out.b3d.link").c_str());
    unlink(InDir("pipe.b3d").c_str());
    FifoSource fifo(InDir("pipe.b3d"));
    std::optional<HeldTarget> held;  // with a pipe, a new target, made whole or not at all
    if (!pipe) held.emplace(InDir("out.b3d"));
    ASSERT_TRUE(pipe || held->Locked());
    Launch launch;
    launch.arguments = {pipe ? "pipe.b3d" : "in.b3d", "out.b3d"};
    launch.environment = TerminatingBefore(wait);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = Start(launch);
    if (pipe) {
      ASSERT_TRUE(fifo.Open());
    }
    Ended ended = Wait(pid);
    EXPECT_LT(SecondsSince(start), 3.0);
    EXPECT_EQ(ended.signal, SIGTERM);
    EXPECT_EQ(ended.errors, "");
    if (pipe) {
      EXPECT_FALSE(FileExists(InDir("out.b3d")));
    } else {
      EXPECT_EQ(ReadFile(InDir("out.b3d")), kOldTarget);
    }
    EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace b3d::testing
