// Runs the program on a pseudo-terminal for the benchmark: answers both
// prompts, waits for the end and prints the seconds from the second answer
// to the end, the program's processor seconds, its exit code and its peak
// memory in KiB.
#include <chrono>
#include <cstdio>
#include <string>

#include "../e2e/pty_session.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: pty_run PROGRAM SOURCE TARGET\n");
    return 2;
  }
  b3d::testing::SessionOptions options;
  b3d::testing::PtySession session(argv[1], options);
  if (!session.WaitForText("Endung ein:")) return 3;
  session.Type(std::string(argv[2]) + "\r");
  if (!session.WaitForText("Zieldatei bekommen?")) return 4;
  auto start = std::chrono::steady_clock::now();
  session.Type(std::string(argv[3]) + "\r");
  int code = session.WaitBlocking();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.4f %.4f %d %ld\n", seconds, session.CpuSeconds(), code, session.PeakMemoryKib());
  return code == 0 ? 0 : 1;
}
