#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pty_session.h"

namespace b3d::testing {

inline const char* kProgram = B3D_PROGRAM;
inline const char* kFirstPrompt = "Geben Sie bitte den Dateinamen mit Endung ein:";
inline const char* kSecondPrompt = "Welchen Namen soll die Zieldatei bekommen?";

struct Outcome {
  int exit_code = -1;
  std::string output;  // the program's standard output
  std::string screen;
  bool second_prompt_shown = false;
  bool settings_restored = false;
};

/// A test with a fresh working directory of its own.
class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() : dir_(MakeTempDirectory()) {}
  ~ProgramTest() override { std::filesystem::remove_all(dir_); }

  std::string InDir(const std::string& name) const { return dir_ + "/" + name; }
  SessionOptions Options() const {
    SessionOptions o;
    o.directory = dir_;
    return o;
  }

  /// Types both names at their prompts (the second only if it comes) and
  /// waits for the end.
  Outcome RunWithNames(const std::string& source, const std::string& target,
                       const SessionOptions& options) {
    PtySession session(kProgram, options);
    Outcome outcome;
    if (session.WaitForText(kFirstPrompt)) {
      session.Type(source + "\r");
      outcome.second_prompt_shown = session.WaitUntil(
          [&] { return session.Exited() || session.ScreenText().find(kSecondPrompt) != std::string::npos; });
      outcome.second_prompt_shown = session.ScreenText().find(kSecondPrompt) != std::string::npos;
      if (outcome.second_prompt_shown) session.Type(target + "\r");
    }
    outcome.exit_code = session.Finish();
    outcome.output = session.Output();
    outcome.screen = session.ScreenText();
    outcome.settings_restored = SameSettings(session.SettingsBefore(), session.SettingsNow());
    return outcome;
  }
  Outcome RunWithNames(const std::string& source, const std::string& target) {
    return RunWithNames(source, target, Options());
  }


  /// Answers the prompts with a FIFO as source and `target`, and returns
  /// the FIFO's writing end once the program waits for its first block
  /// (-1 when it never got that far).
  int StartWithPipeSource(PtySession& session, const std::string& target) {
    if (mkfifo(InDir("pipe.b3d").c_str(), 0666) != 0) return -1;
    if (!session.WaitForText(kFirstPrompt)) return -1;
    session.Type("pipe.b3d\r");
    int writer = -1;
    // The program's open waits for a writer; a writer's open needs a reader.
    if (!session.WaitUntil([&] {
          writer = open(InDir("pipe.b3d").c_str(), O_WRONLY | O_NONBLOCK);
          return writer >= 0;
        })) {
      return -1;
    }
    if (!session.WaitForText(kSecondPrompt)) return -1;
    session.Type(target + "\r");
    session.Settle(0.2);
    return writer;
  }

  /// An empty source name (standard input on the terminal), then the
  /// target out.b3d; the program then reads the terminal as its source.
  bool AnswerWithTerminalSource(PtySession& session) {
    if (!session.WaitForText(kFirstPrompt)) return false;
    session.Type("\r");
    if (!session.WaitForText(kSecondPrompt)) return false;
    session.Type("out.b3d\r");
    session.Settle(0.2);
    return true;
  }

  std::string dir_;
};

/// The hidden temporary files a run left in `folder`.
inline std::vector<std::string> TemporaryFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(".b3d-", 0) == 0) names.push_back(name);
  }
  return names;
}

/// Waits until a temporary file in `folder` holds at least `size` bytes;
/// false after 10 seconds.
inline bool WaitForTemporarySize(const std::string& folder, long size) {
  for (int i = 0; i < 1000; ++i) {
    for (const std::string& name : TemporaryFiles(folder)) {
      struct stat st;
      if (stat((folder + "/" + name).c_str(), &st) == 0 && st.st_size >= size) return true;
    }
    usleep(10000);
  }
  return false;
}

inline std::string Report(int number, const char* location) {
  char text[64];
  snprintf(text, sizeof text, "Runtime error %03d at %s.\r\n", number, location);
  return text;
}

}  // namespace b3d::testing
