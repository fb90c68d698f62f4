#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include <vector>

#include "../lacking.h"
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

/// The size of the biggest temporary file a process holds open in
/// `folder`: one without a name (O_TMPFILE, which /proc shows as
/// "#INODE (deleted)") or a hidden ".b3d-" one; -1 when there is none.
inline long TemporarySizeIn(const std::string& folder) {
  long biggest = -1;
  std::error_code error;
  for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
    std::string pid = process.path().filename().string();
    if (pid.empty() || pid[0] < '0' || pid[0] > '9') continue;
    std::error_code gone;
    for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", gone)) {
      char target[4096];
      ssize_t length = readlink(fd.path().c_str(), target, sizeof target - 1);
      if (length <= 0) continue;
      std::string file(target, static_cast<size_t>(length));
      if (file.rfind(folder + "/#", 0) != 0 && file.rfind(folder + "/.b3d-", 0) != 0) continue;
      struct stat st;
      if (stat(fd.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > biggest) biggest = st.st_size;
    }
  }
  return biggest;
}

/// Waits until a temporary file in `folder` holds at least `size` bytes;
/// false after 10 seconds.
inline bool WaitForTemporarySize(const std::string& folder, long size) {
  for (int i = 0; i < 1000; ++i) {
    if (TemporarySizeIn(folder) >= size) return true;
    usleep(10000);
  }
  return false;
}

/// The dialogue's rows up to the first prompt, as the screen holds them.
inline std::vector<std::string> DialogueRows() {
  return {"Dieses Programm spiegelt b3d-Dateien an der z-Achse.",
          "Achtung: Der Dateiname darf maximal 8 Zeichen lang sein.",
          "Wenn die Datei falsch eingegeben oder nicht gefunden wird,",
          "kommt es zum Absturz...",
          "",
          kFirstPrompt};
}

/// The PC's text screen at the size the terminal had when the program
/// started, as the dialogue writes on it: a character into the last column
/// moves the cursor to the next row at once, a line feed or a character
/// into the bottom-right cell scrolls, and a character taken back in column
/// 1 is the last of the row above. Characters are ASCII, one cell each.
class PcScreen {
 public:
  PcScreen(int columns, int rows)
      : columns_(columns), rows_(rows), cells_(static_cast<size_t>(rows), std::string(static_cast<size_t>(columns), ' ')) {}
  void Write(const std::string& text) {
    for (char c : text) {
      if (c == '\r') {
        column_ = 1;
      } else if (c == '\n') {
        LineFeed();
      } else {
        cells_[static_cast<size_t>(row_ - 1)][static_cast<size_t>(column_ - 1)] = c;
        if (column_ < columns_) {
          ++column_;
        } else {
          column_ = 1;
          LineFeed();
        }
      }
    }
  }
  void Line(const std::string& text) { Write(text + "\r\n"); }
  void TakeBack() {
    if (column_ > 1) {
      --column_;
    } else if (row_ > 1) {
      --row_;
      column_ = columns_;
    }
    cells_[static_cast<size_t>(row_ - 1)][static_cast<size_t>(column_ - 1)] = ' ';
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows = cells_;
    for (std::string& row : rows) {
      while (!row.empty() && row.back() == ' ') row.pop_back();
    }
    return rows;
  }
  int Columns() const { return columns_; }
  int RowCount() const { return rows_; }
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }

 private:
  void LineFeed() {
    if (row_ < rows_) {
      ++row_;
      return;
    }
    cells_.erase(cells_.begin());
    cells_.push_back(std::string(static_cast<size_t>(columns_), ' '));
  }
  int columns_, rows_;
  int row_ = 1, column_ = 1;
  std::vector<std::string> cells_;
};

/// The dialogue up to the first prompt, written on `screen`.
inline void WriteDialogue(PcScreen& screen) {
  for (const char* line : {"Dieses Programm spiegelt b3d-Dateien an der z-Achse.",
                           "Achtung: Der Dateiname darf maximal 8 Zeichen lang sein.",
                           "Wenn die Datei falsch eingegeben oder nicht gefunden wird,",
                           "kommt es zum Absturz...", "", kFirstPrompt}) {
    screen.Line(line);
  }
}

/// Whether the terminal shows a window of a screen of `screen_columns` by
/// `screen_rows` whose rows are `rows`, with the cursor at `cursor_row`,
/// `cursor_column`: where the cursor shows tells where the window stands,
/// and every row of the terminal must be that part of the screen's row. So
/// what shows of a name is exactly the name, wherever the window is. A
/// terminal smaller than the screen shows a part of it; one as large or
/// larger shows all of it from its top-left corner, the rest blank.
inline ::testing::AssertionResult ShowsScreenWindow(const PtySession& session,
                                                    const std::vector<std::string>& rows,
                                                    int cursor_row, int cursor_column,
                                                    int terminal_columns, int terminal_rows,
                                                    int screen_columns, int screen_rows) {
  int top = cursor_row - session.CursorRow() + 1;
  int left = cursor_column - session.CursorColumn() + 1;
  bool top_fits = terminal_rows >= screen_rows ? top == 1 : top >= 1 && top + terminal_rows - 1 <= screen_rows;
  bool left_fits = terminal_columns >= screen_columns
                       ? left == 1
                       : left >= 1 && left + terminal_columns - 1 <= screen_columns;
  if (!top_fits || !left_fits) {
    return ::testing::AssertionFailure() << "the cursor shows at " << session.CursorRow() << ","
                                         << session.CursorColumn() << ", the screen's is at "
                                         << cursor_row << "," << cursor_column;
  }
  for (int r = 1; r <= terminal_rows; ++r) {
    int screen_row = top + r - 1;
    size_t at = static_cast<size_t>(screen_row - 1);
    std::string row = screen_row <= screen_rows && at < rows.size() ? rows[at] : "";
    row = row.substr(0, static_cast<size_t>(screen_columns));
    row = row.size() < static_cast<size_t>(left) ? ""
                                                 : row.substr(static_cast<size_t>(left - 1),
                                                              static_cast<size_t>(terminal_columns));
    while (!row.empty() && row.back() == ' ') row.pop_back();
    if (session.Row(r) != row) {
      return ::testing::AssertionFailure() << "row " << r << " shows \"" << session.Row(r)
                                           << "\", the window from " << top << "," << left
                                           << " holds \"" << row << "\"";
    }
  }
  return ::testing::AssertionSuccess();
}

/// The same for the PC's screen as the model has it.
inline ::testing::AssertionResult ShowsScreen(const PtySession& session, const PcScreen& screen,
                                              int terminal_columns, int terminal_rows) {
  return ShowsScreenWindow(session, screen.Rows(), screen.CursorRow(), screen.CursorColumn(),
                           terminal_columns, terminal_rows, screen.Columns(), screen.RowCount());
}

/// Whether the terminal shows a window of an 80-by-25 screen whose rows
/// are `rows`, the cursor on the last of them, in `column`.
inline ::testing::AssertionResult ShowsWindowOf(const PtySession& session,
                                                const std::vector<std::string>& rows,
                                                int column, int terminal_columns,
                                                int terminal_rows, int screen_columns = 80,
                                                int screen_rows = 25) {
  return ShowsScreenWindow(session, rows, static_cast<int>(rows.size()), column, terminal_columns,
                           terminal_rows, screen_columns, screen_rows);
}

/// Ends the test as one that lacks what it needs, saying why, when the
/// user nobody cannot run the program (see ProgramForNobody); for the tests
/// that run it as nobody.
#define B3D_SKIP_UNLESS_NOBODY_CAN_RUN_IT()                              \
  do {                                                                    \
    std::string why;                                                      \
    if (ProgramForNobody(kProgram, &why).empty()) B3D_LACKING(why);       \
  } while (false)

/// A wrapper that starts the program under a umask without write bits.
inline const std::vector<std::string> kUmaskWithoutWriteBits = {"sh", "-c",
                                                                "umask 222 && exec \"$0\" \"$@\""};

/// The permission bits of `path`; -1 when it cannot be looked at.
inline int PermissionBits(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

inline std::string Report(int number, const char* location) {
  char text[64];
  snprintf(text, sizeof text, "Runtime error %03d at %s.\r\n", number, location);
  return text;
}

}  // namespace b3d::testing
