// The command-line run, twice in one process: each mirrors its source, and
// each puts back the signal dispositions it found. A second run that found
// the first one's handlers would keep them as the ones to end by, and an
// ending signal would then call its own handler again and again.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/command_line_run.h"

namespace b3d {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void (*HandlerOf(int signo))(int) {
  struct sigaction found {};
  sigaction(signo, nullptr, &found);
  return found.sa_handler;
}

TEST(RunAgain, EachCommandLineRunPutsBackTheDispositionsItFound) {
  char folder[] = "/tmp/b3d-run-again.XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string source = std::string(folder) + "/in.b3d";
  const std::string target = std::string(folder) + "/out.b3d";
  std::ofstream(source, std::ios::binary) << "Vertex 1,2,3\r\nFace 1,2,3\r\n";
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1};
  void (*found[6])(int);
  for (int i = 0; i < 6; ++i) found[i] = HandlerOf(signals[i]);
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    EXPECT_EQ(RunCommandLine(source.c_str(), target.c_str()), 0);
    EXPECT_EQ(Read(target), "Vertex -1,2,3\r\nFace 3,2,1\r\n");
    for (int i = 0; i < 6; ++i) EXPECT_EQ(HandlerOf(signals[i]), found[i]) << strsignal(signals[i]);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace b3d
