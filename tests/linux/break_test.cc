// The dialogue's Break reaches the file calls of a conversion: a read of a
// regular file returns it before the next block, and a read that waits for
// a pipe that brings nothing ends at the signal. Each case runs in a child
// of its own, whose handlers are the dialogue's.
#include "host/linux/files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/signals.h"

namespace b3d::host {
namespace {

// What a child's Read returned, as its exit code.
constexpr int kBreakMet = 0;
constexpr int kOther = 1;

int Outcome(const IoResult& result) { return result.stop == Stop::kBreak ? kBreakMet : kOther; }

// Runs `body` in a child with the dialogue's handlers; its exit code.
template <typename Body>
int InChild(Body body) {
  pid_t pid = fork();
  if (pid == 0) {
    InstallRunHandlers();
    _exit(body());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(Break, AReadOfARegularFileReturnsItBeforeTheNextBlock) {
  char path[] = "/tmp/b3d-break-XXXXXX";
  int made = mkstemp(path);
  ASSERT_GE(made, 0);
  ASSERT_EQ(write(made, "vertex 1,2,3\r\n", 14), 14);
  close(made);
  EXPECT_EQ(InChild([&] {
              LinuxFiles files;
              IoResult opened = files.OpenForReading(reinterpret_cast<const uint8_t*>(path),
                                                     static_cast<int>(std::strlen(path)),
                                                     NameEncoding::kUtf8);
              FileIdentity identity;
              if (opened.value < 0 || files.Identify(opened.value, identity) != kNoError) return 2;
              uint8_t block[128];
              if (files.Read(opened.value, block, sizeof block).value != 14) return 3;
              std::raise(SIGINT);  // the Ctrl-C key, while a block is mirrored
              return Outcome(files.Read(opened.value, block, sizeof block));
            }),
            kBreakMet);
  unlink(path);
}

TEST(Break, AReadThatWaitsForAQuietPipeEndsAtTheBreak) {
  EXPECT_EQ(InChild([] {
              int ends[2];
              if (pipe(ends) != 0) return 2;
              pid_t parent = getpid();
              if (fork() == 0) {
                usleep(100000);
                kill(parent, SIGINT);
                _exit(0);
              }
              LinuxFiles files;
              uint8_t block[128];
              return Outcome(files.Read(ends[0], block, sizeof block));  // the writer stays open
            }),
            kBreakMet);
}

}  // namespace
}  // namespace b3d::host
