// The command-line run, twice in one process: each mirrors its source, and
// each puts back the signal dispositions it found. A second run that found
// the first one's handlers would keep them as the ones to end by, and an
// ending signal would then call its own handler again and again.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fcntl.h>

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

// What one run wrote to standard error, which it is given as a file of its
// own.
std::string StandardErrorOf(uint8_t& code, const std::string& source, const std::string& target,
                            const std::string& folder) {
  const std::string captured = folder + "/stderr";
  int file = open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int saved = dup(STDERR_FILENO);
  dup2(file, STDERR_FILENO);
  close(file);
  code = RunCommandLine(source.c_str(), target.c_str());
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string text = Read(captured);
  std::filesystem::remove(captured);
  return text;
}

struct FirstRun {
  const char* what;
  const char* source;  // in the run's folder, unless it begins with /
  const char* source_bytes;
  const char* target;
  uint8_t code;
  const char* said;  // a part of its line on standard error
};

// However the first run ended, the runs after it are made as a first would
// be: a file that is no object is said to be one neither (no object found
// before), a long line is counted from the run's own first line, the
// format is the run's own (kept as CSV, b3d lines stay as they are), and
// the target is replaced as a whole, with no temporary file left of any
// run.
TEST(RunAgain, ARunAfterAnotherIsMadeAsAFirst) {
  const std::string long_line(70000, 'x');
  const FirstRun kFirstRuns[] = {
      {"a missing source", "missing.b3d", nullptr, "first.b3d", 2, "missing.b3d: Datei nicht gefunden"},
      {"a target in a missing folder", "in.b3d", "Vertex 1,2,3\r\n", "none/first.b3d", 3,
       "none/first.b3d: Pfad nicht gefunden"},
      {"a read that fails once the target is begun", "/proc/self/mem", nullptr, "first.b3d", 162,
       "/proc/self/mem: Allgemeiner Fehler"},
      {"the target is the source", "in.b3d", "Vertex 1,2,3\r\n", "in.b3d", 5, "in.b3d"},
      {"a CSV object with a long line", "in.csv", nullptr, "first.csv", 0, "Zeile 2"},
      {"an early Ctrl-Z", "in.b3d", "Vertex 1,2,3\r\n\x1a Face 1,2\r\n", "first.b3d", 0, "Zeile 2"},
      {"no object", "in.b3d", "; a comment\r\n", "first.b3d", 0, "kein b3d- oder CSV-Objekt"},
      {"a whole object", "in.b3d", "Vertex 1,2,3\r\n", "first.b3d", 0, nullptr},
  };
  for (const FirstRun& first : kFirstRuns) {
    SCOPED_TRACE(first.what);
    char made[] = "/tmp/b3d-run-again.XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string folder = made;
    std::string source = first.source[0] == '/' ? first.source : folder + "/" + first.source;
    if (first.source_bytes != nullptr) std::ofstream(source, std::ios::binary) << first.source_bytes;
    if (std::string(first.source) == "in.csv") {
      std::ofstream(source, std::ios::binary) << "AddVertex,1,2,3\r\n" << long_line << "\r\n";
    }
    std::ofstream(folder + "/first.b3d", std::ios::binary) << "old\r\n";

    uint8_t code = 0;
    std::string said = StandardErrorOf(code, source, folder + "/" + first.target, folder);
    EXPECT_EQ(code, first.code);
    if (first.said != nullptr) {
      EXPECT_NE(said.find(first.said), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "");
    }
    if (first.code != 0) {
      EXPECT_EQ(Read(folder + "/first.b3d"), "old\r\n") << "kept as it was";
    }

    // Named for no format: its first vertex decides b3d.
    std::ofstream(folder + "/second", std::ios::binary)
        << "Vertex 1,2,3\r\n" << long_line << "\r\nFace 1,2,3\r\n";
    said = StandardErrorOf(code, folder + "/second", folder + "/first.b3d", folder);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(said, "b3d-mirror: " + folder + "/second: Zeile 2 länger als 65535 Zeichen, "
                    "unverändert übernommen\n");
    EXPECT_EQ(Read(folder + "/first.b3d"), "Vertex -1,2,3\r\n" + long_line + "\r\nFace 3,2,1\r\n");

    std::ofstream(folder + "/third", std::ios::binary) << "; no object\r\n";
    said = StandardErrorOf(code, folder + "/third", folder + "/third.b3d", folder);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(said, "b3d-mirror: " + folder + "/third: kein b3d- oder CSV-Objekt, nichts gespiegelt\n");

    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "first.b3d" || name == "second" || name == "third" || name == "third.b3d" ||
                  name == "in.b3d" || name == "in.csv" || name == "first.csv")
          << name << " left behind";
    }
    std::filesystem::remove_all(folder);
  }
}

}  // namespace
}  // namespace b3d
