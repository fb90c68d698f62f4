// The terminal is left as it was found, whatever ends or interrupts the
// run: signals, stops and continues from a shell, resizes, pastes, bytes of
// a file shown on the terminal, UTF-8 names. Run on a pseudo-terminal, and
// through bash and dash where the shell takes part.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "../alt_keys.h"
#include "run_helpers.h"

namespace b3d::testing {
namespace {

class TerminalTest : public ProgramTest {
 protected:
  TerminalTest() { WriteFile(InDir("src.b3d"), "vertex 1,2,3\r\nface 1,2,3\r\n"); }
};

// ---------------------------------------------------------------- shells

/// An interactive shell with job control on the pseudo-terminal, in the
/// test's directory. Its prompts go to a pipe; what it is asked to record
/// goes to files.
class Shell {
 public:
  Shell(const std::string& shell, const std::string& directory)
      : session_(shell, Options(shell, directory)), directory_(directory) {}

  PtySession& session() { return session_; }
  void Run(const std::string& command) { session_.Type(command + "\r"); }
  bool WaitForFile(const std::string& path, double seconds = 10) {
    return session_.WaitUntil([&] { return FileExists(path) && !ReadFile(path).empty(); }, seconds);
  }
  /// The shell's child, once it has started one.
  pid_t Child() {
    pid_t child = -1;
    session_.WaitUntil([&] {
      std::string pid = std::to_string(session_.Pid());
      std::istringstream children(ReadFile("/proc/" + pid + "/task/" + pid + "/children"));
      return static_cast<bool>(children >> child);
    });
    return child;
  }
  /// Stops the shell's child from outside, as a stop key would; its pid,
  /// or -1 when there is none.
  pid_t StopChild() {
    pid_t child = Child();
    if (child <= 0) return -1;
    kill(child, SIGTSTP);
    session_.Settle(0.3);
    return child;
  }
  /// At the first prompt: types the rest of the source name and out.b3d,
  /// waits for "Fertig.", then records the exit code in rc.txt and the
  /// settings in after.txt.
  bool FinishAndRecord(const std::string& rest_of_source) {
    session_.Type(rest_of_source + "\r");
    if (!session_.WaitForText(kSecondPrompt)) return false;
    session_.Type("out.b3d\r");
    if (!session_.WaitForText("Fertig.")) return false;
    session_.Settle(0.2);
    Run("echo $? > rc.txt; stty -g > after.txt");
    return WaitForFile(directory_ + "/after.txt");
  }

 private:
  static SessionOptions Options(const std::string& shell, const std::string& directory) {
    SessionOptions o;
    o.directory = directory;
    o.input = Redirect::Terminal();
    o.output = Redirect::Terminal();
    o.arguments = {"-i"};
    if (shell == "bash") o.arguments = {"--norc", "--noprofile", "-i"};
    o.environment = {"PS1=$ ", "ENV=/dev/null"};
    return o;
  }

  PtySession session_;
  std::string directory_;
};

std::string Trimmed(const std::string& text) {
  std::string t = text;
  while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
  return t;
}

class ShellTest : public TerminalTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // The program run from `shell`, stopped at its first prompt and sent on
  // in the background, where it waits for the foreground again; -1 when it
  // never got that far.
  pid_t RunInTheBackground(Shell& shell) {
    shell.Run(kProgram);
    if (!shell.session().WaitForText(kFirstPrompt)) return -1;
    pid_t program = shell.StopChild();
    if (program <= 0) return -1;
    shell.Run("bg");
    shell.session().Settle(0.3);
    return program;
  }
};

// A file size limit fails the write like a full disk, and the run reports it.
TEST_P(ShellTest, AFileSizeLimitGives101AndTheTerminalIsRestored) {
  std::string big;
  for (int i = 0; i < 200; ++i) big += std::string(100, 'y') + "\r\n";
  WriteFile(InDir("big.b3d"), big);
  Shell shell(GetParam(), dir_);
  shell.Run("ulimit -f 1; stty -g > before.txt; " + std::string(kProgram) +
            "; echo $? > rc.txt; stty -g > after.txt");
  ASSERT_TRUE(shell.session().WaitForText(kFirstPrompt));
  shell.session().Type("big.b3d\r");
  ASSERT_TRUE(shell.session().WaitForText(kSecondPrompt));
  shell.session().Type("out.b3d\r");
  ASSERT_TRUE(shell.WaitForFile(InDir("after.txt")));
  EXPECT_EQ(Trimmed(ReadFile(InDir("rc.txt"))), "101");
  EXPECT_NE(shell.session().ScreenText().find("Runtime error 101 at 0000:02DA."), std::string::npos);
  EXPECT_EQ(ReadFile(InDir("after.txt")), ReadFile(InDir("before.txt")));
}

// A stop from outside puts the terminal back for the shell; after fg the
// dialogue is drawn again and the half-typed name is still there.
TEST_P(ShellTest, AStopInTheMiddleOfANameAndFgGoOnWhereItWas) {
  Shell shell(GetParam(), dir_);
  shell.Run("stty -g > before.txt");
  ASSERT_TRUE(shell.WaitForFile(InDir("before.txt")));
  shell.Run(kProgram);
  ASSERT_TRUE(shell.session().WaitForText(kFirstPrompt));
  shell.session().Type("sr");
  shell.session().Settle(0.2);
  ASSERT_GT(shell.StopChild(), 0);
  shell.Run("stty -g > stopped.txt");
  ASSERT_TRUE(shell.WaitForFile(InDir("stopped.txt")));
  EXPECT_EQ(ReadFile(InDir("stopped.txt")), ReadFile(InDir("before.txt")));
  shell.Run("fg");
  ASSERT_TRUE(shell.session().WaitUntil([&] { return shell.session().Row(7) == "sr"; }));
  shell.session().Settle(0.2);
  EXPECT_EQ(shell.session().Row(6), kFirstPrompt);
  EXPECT_EQ(shell.session().CursorRow(), 7);
  EXPECT_EQ(shell.session().CursorColumn(), 3);
  ASSERT_TRUE(shell.FinishAndRecord("c.b3d"));
  EXPECT_EQ(Trimmed(ReadFile(InDir("rc.txt"))), "0");
  EXPECT_EQ(ReadFile(InDir("out.b3d")), "vertex -1,2,3\r\nface 3,2,1\r\n");
  EXPECT_EQ(ReadFile(InDir("after.txt")), ReadFile(InDir("before.txt")));
}

// Stopped during the conversion and continued with fg, the program looks
// at the terminal only at its end. A Ctrl-C then ends the run with "^C"
// below the dialogue, on the screen drawn anew, not among the lines the
// shell wrote meanwhile (its "fg", the job's name, the echo of ^C), where
// the shell's next prompt would stand on a row that still holds them.
TEST_P(ShellTest, ABreakAfterAStopDuringTheConversionShowsTheDialogueAndItsEnd) {
  Shell shell(GetParam(), dir_);
  shell.Run(kProgram);
  int writer = StartWithPipeSource(shell.session(), "out.b3d");  // the conversion waits for the pipe
  ASSERT_GE(writer, 0);
  pid_t program = shell.StopChild();
  ASSERT_GT(program, 0);
  shell.Run("fg");
  shell.session().Settle(0.5);
  shell.session().Type("\x03");
  ASSERT_TRUE(shell.session().WaitUntil([&] { return !FileExists("/proc/" + std::to_string(program)); }));
  shell.session().Settle(0.3);
  PcScreen pc(80, 25);
  WriteDialogue(pc);
  for (const char* line : {"pipe.b3d", kSecondPrompt, "out.b3d", "^C"}) pc.Line(line);
  EXPECT_TRUE(ShowsScreen(shell.session(), pc, 80, 25)) << shell.session().ScreenText();
  EXPECT_FALSE(FileExists(InDir("out.b3d")));
  close(writer);
}

// Settings the user changes while the program is stopped are the ones it
// leaves behind: they are taken again when it continues.
TEST_P(ShellTest, SettingsChangedWhileStoppedAreTheOnesPutBack) {
  Shell shell(GetParam(), dir_);
  shell.Run(kProgram);
  ASSERT_TRUE(shell.session().WaitForText(kFirstPrompt));
  ASSERT_GT(shell.StopChild(), 0);
  shell.Run("stty -g > before.txt; stty eol ^B; stty -g > changed.txt");
  ASSERT_TRUE(shell.WaitForFile(InDir("changed.txt")));
  ASSERT_NE(ReadFile(InDir("changed.txt")), ReadFile(InDir("before.txt")));
  shell.Run("fg");
  ASSERT_TRUE(shell.session().WaitForText(kFirstPrompt));
  shell.session().Settle(0.2);
  ASSERT_TRUE(shell.FinishAndRecord("src.b3d"));
  EXPECT_EQ(Trimmed(ReadFile(InDir("rc.txt"))), "0");
  EXPECT_EQ(ReadFile(InDir("after.txt")), ReadFile(InDir("changed.txt")));
}

// The shell sees the signal that ended the program, and gets its terminal
// back as it was.
TEST_P(ShellTest, ASignalThatEndsTheProgramIsWhatTheShellSees) {
  Shell shell(GetParam(), dir_);
  shell.Run("stty -g > before.txt; " + std::string(kProgram) +
            "; echo $? > rc.txt; stty -g > after.txt");
  ASSERT_TRUE(shell.session().WaitForText(kFirstPrompt));
  pid_t program = shell.Child();
  ASSERT_GT(program, 0);
  kill(program, SIGUSR1);
  ASSERT_TRUE(shell.WaitForFile(InDir("after.txt")));
  EXPECT_EQ(Trimmed(ReadFile(InDir("rc.txt"))), std::to_string(128 + SIGUSR1));
  EXPECT_EQ(ReadFile(InDir("after.txt")), ReadFile(InDir("before.txt")));
}

// Alt and modified keys typed into a name leave no trace, and keys after
// them are taken. Each case ends with a Ctrl-Z, which the editor ignores,
// so that what follows can never join its sequence.
TEST_P(ShellTest, AltAndModifiedKeysLeaveNoTraceInAName) {
  Shell shell(GetParam(), dir_);
  shell.Run(std::string(kProgram) + "; echo $? > rc.txt");
  ASSERT_TRUE(shell.session().WaitForText(kFirstPrompt));
  shell.session().Type("src.b3d\r");
  ASSERT_TRUE(shell.session().WaitForText(kSecondPrompt));
  int index = 0;
  for (const AltKeyCase& c : AltKeyCases()) {
    std::string after = std::to_string(index++);
    shell.session().Type("\x01" "ab" + c.bytes + "\x1a" + after);  // Ctrl-A empties the name
    std::string name = NameAfterKeys("ab", c.keys) + after;
    EXPECT_TRUE(shell.session().WaitUntil([&] { return shell.session().Row(9) == name; }))
        << c.what << ": the name shows as \"" << shell.session().Row(9) << "\"";
    EXPECT_EQ(shell.session().CursorColumn(), static_cast<int>(name.size()) + 1) << c.what;
  }
  shell.session().Type("\x01" "alt.b3d\r");
  ASSERT_TRUE(shell.WaitForFile(InDir("rc.txt")));
  EXPECT_EQ(Trimmed(ReadFile(InDir("rc.txt"))), "0");
  EXPECT_EQ(ReadFile(InDir("alt.b3d")), "vertex -1,2,3\r\nface 3,2,1\r\n");
}

// What the screen shows of a name is the name used: Backspace back across
// a wrap, an Esc typed alone with the name following 5 ms later, an emoji
// taken back whole. Each run's name is the file it makes.
TEST_P(ShellTest, TheNameShownIsTheNameUsed) {
  Shell shell(GetParam(), dir_);
  const std::string emoji = "\xf0\x9f\x98\x80";
  struct Typing {
    const char* what;
    std::vector<std::string> writes;  // each a write of its own, 5 ms apart
    std::string shown;                // the name's row before Enter
    std::string name;
  };
  const Typing typings[] = {
      {"Backspace across the wrap", {std::string(80, 'n'), std::string(15, '\x7f'), "XYZW"},
       std::string(65, 'n') + "XYZW", std::string(65, 'n') + "XYZW"},
      {"Esc, then the name", {"old", "\x1b", "Objekt.b3d"}, "Objekt.b3d", "Objekt.b3d"},
      {"Esc, then [", {"old", "\x1b", "[1]abc"}, "[1]abc", "[1]abc"},
      {"an emoji and Backspace", {"a" + emoji, "\x7f", emoji + "b"}, "a?b", "a" + emoji + "b"},
      {"Alt with Enter, Tab and a letter", {"ab", "\x1b\r", "\x1b\t", "\x1bx", "c"}, "abc", "abc"},
  };
  for (const Typing& t : typings) {
    SCOPED_TRACE(t.what);
    std::remove(InDir("rc.txt").c_str());
    shell.Run("printf '\\033[H\\033[2J'");  // so that the last run's screen is not taken for this one's
    ASSERT_TRUE(shell.session().WaitUntil([&] {
      return shell.session().ScreenText().find("Geben Sie") == std::string::npos;
    }));
    shell.Run(std::string(kProgram) + "; echo $? > rc.txt");
    ASSERT_TRUE(shell.session().WaitForText(kFirstPrompt));
    shell.session().Type("src.b3d\r");
    ASSERT_TRUE(shell.session().WaitForText(kSecondPrompt));
    for (const std::string& bytes : t.writes) {
      shell.session().Type(bytes);
      usleep(5000);
    }
    EXPECT_TRUE(shell.session().WaitUntil([&] { return shell.session().Row(9) == t.shown; }))
        << "row 9 shows \"" << shell.session().Row(9) << "\"";
    EXPECT_EQ(shell.session().Row(10), "");
    shell.session().Type("\r");
    ASSERT_TRUE(shell.WaitForFile(InDir("rc.txt")));
    EXPECT_EQ(Trimmed(ReadFile(InDir("rc.txt"))), "0");
    EXPECT_EQ(ReadFile(InDir(t.name)), "vertex -1,2,3\r\nface 3,2,1\r\n");
  }
}

// A pasted name longer than a name can be: the first 126 bytes are taken,
// the rest is ignored without a trace, and the screen shows what is taken.
TEST_P(ShellTest, APastedNameOf200BytesIsCutTo126AndTheScreenShowsWhatIsTaken) {
  Shell shell(GetParam(), dir_);
  shell.Run(std::string(kProgram) + "; echo $? > rc.txt");
  ASSERT_TRUE(shell.session().WaitForText(kFirstPrompt));
  shell.session().Type("src.b3d\r");
  ASSERT_TRUE(shell.session().WaitForText(kSecondPrompt));
  std::string name;
  for (int i = 0; i < 200; ++i) name += "abcdefghijklmnopqrstuvwxyz0123456789_-"[i % 38];
  const std::string taken = name.substr(0, 126);
  shell.session().Type(name);
  ASSERT_TRUE(shell.session().WaitUntil([&] {
    return shell.session().Row(10) == taken.substr(80) && shell.session().CursorColumn() == 47;
  })) << shell.session().Row(10);
  EXPECT_EQ(shell.session().Row(9), taken.substr(0, 80));
  EXPECT_EQ(shell.session().CursorRow(), 10);
  EXPECT_EQ(shell.session().Bells(), 0);
  shell.session().Type("\r");
  ASSERT_TRUE(shell.WaitForFile(InDir("rc.txt")));
  EXPECT_EQ(Trimmed(ReadFile(InDir("rc.txt"))), "0");
  EXPECT_EQ(ReadFile(InDir(taken)), "vertex -1,2,3\r\nface 3,2,1\r\n");
  EXPECT_EQ(shell.session().Row(11), "Fertig.");
}

// A paste of 200 KB with the end of the source, or the Break, after its
// first lines: the rest is read and thrown away, none of it is run by the
// shell.
TEST_P(ShellTest, TheRestOfALongPasteNeverReachesTheShell) {
  struct PasteEnd {
    const char* what;
    const char* byte;
    const char* exit_status;
  };
  for (const PasteEnd& end : {PasteEnd{"Ctrl-Z", "\x1a", "0"}, PasteEnd{"Ctrl-C", "\x03", "255"}}) {
    SCOPED_TRACE(end.what);
    for (const char* file : {"rc.txt", "done.txt", "pwned.txt", "out.b3d", "before.txt", "after.txt"}) {
      std::remove(InDir(file).c_str());
    }
    std::string paste, mirrored;
    for (int i = 0; i < 20; ++i) {
      paste += "vertex " + std::to_string(i) + ",1,2\r\n";
      mirrored += "vertex -" + std::to_string(i) + ",1,2\r\n";
    }
    paste += end.byte;
    while (paste.size() < 200 * 1024) paste += "echo PWNED >> pwned.txt\n";
    Shell shell(GetParam(), dir_);
    shell.Run("stty -g > before.txt; " + std::string(kProgram) + "; echo $? > rc.txt; stty -g > after.txt");
    ASSERT_TRUE(shell.session().WaitForText(kFirstPrompt));
    shell.session().Type("\r");
    ASSERT_TRUE(shell.session().WaitForText(kSecondPrompt));
    shell.session().Type("out.b3d\r");
    // The target is made (as a temporary file until the end): the source is read.
    ASSERT_TRUE(shell.session().WaitUntil([&] { return TemporarySizeIn(dir_) >= 0; }));
    shell.session().Type(paste);
    ASSERT_TRUE(shell.WaitForFile(InDir("after.txt"), 20));
    EXPECT_EQ(Trimmed(ReadFile(InDir("rc.txt"))), end.exit_status);
    shell.Run("echo done > done.txt");
    ASSERT_TRUE(shell.WaitForFile(InDir("done.txt")));
    EXPECT_FALSE(FileExists(InDir("pwned.txt")));
    EXPECT_EQ(ReadFile(InDir("after.txt")), ReadFile(InDir("before.txt")));
    if (std::string(end.byte) == "\x1a") {
      EXPECT_EQ(ReadFile(InDir("out.b3d")), mirrored);
    }
  }
}

// A paste pending when the program ends or stops, by a signal during the
// conversion or at a prompt: none of it runs in the shell, not even glued
// to the next command typed.
TEST_P(ShellTest, APastePendingAtAnyEndNeverRunsInTheShell) {
  struct Ending {
    const char* what;
    int signo;
    bool at_prompt;
    int exit_status;  // -1: stopped
  };
  const Ending endings[] = {
      {"SIGTERM", SIGTERM, false, 255},          {"SIGHUP", SIGHUP, false, 255},
      {"SIGQUIT", SIGQUIT, false, 128 + SIGQUIT}, {"SIGUSR1", SIGUSR1, false, 128 + SIGUSR1},
      {"a stop", SIGTSTP, false, -1},            {"SIGTERM at a prompt", SIGTERM, true, 255},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.what);
    for (const char* file : {"rc.txt", "done.txt", "pwned.txt", "pipe.b3d"}) {
      std::remove(InDir(file).c_str());
    }
    Shell shell(GetParam(), dir_);
    shell.Run(std::string(kProgram) + "; echo $? > rc.txt");
    ASSERT_TRUE(shell.session().WaitForText(kFirstPrompt));
    int writer = -1;
    std::string paste;
    if (ending.at_prompt) {
      while (paste.size() < 2048) paste += "echo PWNED >> pwned.txt; ";
    } else {
      writer = StartWithPipeSource(shell.session(), "out.b3d");  // the conversion waits for the pipe
      ASSERT_GE(writer, 0);
      while (paste.size() < 2048) paste += "echo PWNED >> pwned.txt\r";
    }
    pid_t program = shell.Child();
    ASSERT_GT(program, 0);
    shell.session().Type(paste);
    kill(program, ending.signo);
    if (ending.exit_status >= 0) {
      ASSERT_TRUE(shell.WaitForFile(InDir("rc.txt")));
      EXPECT_EQ(Trimmed(ReadFile(InDir("rc.txt"))), std::to_string(ending.exit_status));
    } else {
      shell.session().Settle(0.5);
    }
    shell.Run("echo done > done.txt");
    ASSERT_TRUE(shell.WaitForFile(InDir("done.txt")));
    EXPECT_FALSE(FileExists(InDir("pwned.txt")));
    EXPECT_EQ(Trimmed(ReadFile(InDir("done.txt"))), "done");
    if (writer >= 0) close(writer);
    kill(program, SIGKILL);
  }
}

// A program that ends in the background throws nothing away: what waits
// on the terminal then is typed for the job in the foreground.
TEST_P(ShellTest, AnEndInTheBackgroundLeavesWhatIsTypedForTheForeground) {
  Shell shell(GetParam(), dir_);
  pid_t program = RunInTheBackground(shell);
  ASSERT_GT(program, 0);
  shell.Run("sleep 1; echo first > first.txt");
  shell.session().Type("echo typed > typed.txt\r");  // typed ahead, for the shell
  shell.session().Settle(0.2);
  kill(program, SIGTERM);
  ASSERT_TRUE(shell.WaitForFile(InDir("typed.txt")));
  EXPECT_EQ(Trimmed(ReadFile(InDir("first.txt"))), "first");
  EXPECT_EQ(Trimmed(ReadFile(InDir("typed.txt"))), "typed");
}

// Nor does it put its own settings back over those of the job in the
// foreground: the terminal is that job's.
TEST_P(ShellTest, AnEndInTheBackgroundLeavesTheForegroundsSettings) {
  Shell shell(GetParam(), dir_);
  pid_t program = RunInTheBackground(shell);
  ASSERT_GT(program, 0);
  shell.Run("stty -echo; stty -g > before.txt; sleep 1; stty -g > after.txt; stty echo");
  shell.session().Settle(0.3);
  kill(program, SIGTERM);
  ASSERT_TRUE(shell.WaitForFile(InDir("after.txt")));
  shell.session().Settle(0.2);
  EXPECT_EQ(ReadFile(InDir("after.txt")), ReadFile(InDir("before.txt")));
}

// Lines pasted at the first prompt: the first two are the names, and what
// follows them is thrown away at the end, never run by the shell.
TEST_P(ShellTest, APasteBehindTheNamesNeverReachesTheShell) {
  Shell shell(GetParam(), dir_);
  shell.Run(std::string(kProgram) + "; echo $? > rc.txt");
  ASSERT_TRUE(shell.session().WaitForText(kFirstPrompt));
  std::string paste = "src.b3d\rout.b3d\r";
  while (paste.size() < 20 * 1024) paste += "echo PWNED >> pwned.txt\r";
  shell.session().Type(paste);
  ASSERT_TRUE(shell.WaitForFile(InDir("rc.txt")));
  EXPECT_EQ(Trimmed(ReadFile(InDir("rc.txt"))), "0");
  shell.Run("echo done > done.txt");
  ASSERT_TRUE(shell.WaitForFile(InDir("done.txt")));
  EXPECT_FALSE(FileExists(InDir("pwned.txt")));
  EXPECT_EQ(ReadFile(InDir("out.b3d")), "vertex -1,2,3\r\nface 3,2,1\r\n");
}

// The program ends in the middle of a name, by SIGTERM, SIGHUP or another
// signal that ends it: what the shell writes next starts a line of its own
// (its prompts go to a pipe here, so a printf stands in for them), and the
// terminal is as it was.
TEST_P(ShellTest, EndedInTheMiddleOfANameTheShellGetsALineOfItsOwn) {
  Shell shell(GetParam(), dir_);
  shell.Run("stty -g > before.txt");
  ASSERT_TRUE(shell.WaitForFile(InDir("before.txt")));
  struct Ending {
    int signo;
    int exit_status;
  };
  for (const Ending& ending : {Ending{SIGTERM, 255}, Ending{SIGHUP, 255}, Ending{SIGUSR1, 128 + SIGUSR1}}) {
    SCOPED_TRACE(strsignal(ending.signo));
    std::remove(InDir("rc.txt").c_str());
    // A blank screen first, so that the last run's screen is not taken for
    // this one's.
    shell.Run("printf '\\033[H\\033[2J'");
    ASSERT_TRUE(shell.session().WaitUntil([&] {
      return shell.session().ScreenText().find("after") == std::string::npos &&
             shell.session().ScreenText().find(kFirstPrompt) == std::string::npos;
    }));
    shell.Run(std::string(kProgram) + "; echo $? > rc.txt; printf after");
    ASSERT_TRUE(shell.session().WaitForText(kFirstPrompt));
    shell.session().Type("cub");
    ASSERT_TRUE(shell.session().WaitUntil([&] { return shell.session().Row(7) == "cub"; }));
    pid_t program = shell.Child();
    ASSERT_GT(program, 0);
    kill(program, ending.signo);
    ASSERT_TRUE(shell.WaitForFile(InDir("rc.txt")));
    EXPECT_EQ(Trimmed(ReadFile(InDir("rc.txt"))), std::to_string(ending.exit_status));
    EXPECT_TRUE(shell.session().WaitUntil([&] {
      return shell.session().Row(8) == "after" || shell.session().Row(7) != "cub";
    }));
    EXPECT_EQ(shell.session().Row(7), "cub");
    EXPECT_EQ(shell.session().Row(8), "after");
  }
  shell.Run("stty -g > after.txt");
  ASSERT_TRUE(shell.WaitForFile(InDir("after.txt")));
  EXPECT_EQ(ReadFile(InDir("after.txt")), ReadFile(InDir("before.txt")));
}

// Started in the background, the program waits for the foreground; when
// the terminal is closed first, that is the end by SIGHUP: 255, whether the
// shell passes the hangup on (bash) or not (dash).
TEST_P(ShellTest, ATerminalClosedBeforeFgEndsABackgroundRunWith255) {
  WriteFile(InDir("run.sh"), "trap '' HUP\n" + std::string(kProgram) + "\necho $? > rc.txt\n");
  Shell shell(GetParam(), dir_);
  shell.Run("sh run.sh &");
  pid_t script = shell.Child();
  ASSERT_GT(script, 0);
  // The program has its terminal open, and waits.
  pid_t program = -1;
  ASSERT_TRUE(shell.session().WaitUntil([&] {
    std::string id = std::to_string(script);
    std::istringstream children(ReadFile("/proc/" + id + "/task/" + id + "/children"));
    if (!(children >> program)) return false;
    char link[256] = {};
    std::string fd = "/proc/" + std::to_string(program) + "/fd/3";
    return readlink(fd.c_str(), link, sizeof link - 1) > 0 && std::string(link) == "/dev/tty";
  }));
  shell.session().HangUp();
  ASSERT_TRUE(shell.WaitForFile(InDir("rc.txt")));
  EXPECT_EQ(Trimmed(ReadFile(InDir("rc.txt"))), "255");
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellTest, ::testing::Values("bash", "dash"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

// --------------------------------------------------------------- signals

TEST_F(TerminalTest, EverySignalThatEndsTheProcessPutsTheTerminalBackFirst) {
  std::vector<int> signals = {SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM, SIGVTALRM, SIGPROF,
                              SIGXCPU, SIGPWR,  SIGSYS,    SIGTRAP, SIGIO,     SIGSTKFLT,
                              SIGABRT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
#ifndef B3D_SANITIZED
  // The sanitizers catch these faults themselves.
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) signals.push_back(s);
#endif
  for (int signo : signals) {
    SCOPED_TRACE(strsignal(signo));
    PtySession session(kProgram, Options());
    ASSERT_TRUE(session.WaitForText(kFirstPrompt));
    session.Type("sr");
    session.Settle(0.1);
    session.Signal(signo);
    EXPECT_EQ(session.Finish(), 128 + signo);
    EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()));
  }
}

// ---------------------------------------------------------------- resizes

TEST_F(TerminalTest, AResizeInTheMiddleOfANameKeepsTheDialogueReadable) {
  PtySession session(kProgram, Options());
  ASSERT_TRUE(session.WaitForText(kFirstPrompt));
  session.Type("sr");
  session.Settle(0.1);
  session.Resize(10, 40);
  session.Settle(0.2);
  EXPECT_EQ(session.Row(1), "Dieses Programm spiegelt b3d-Dateien an");
  EXPECT_EQ(session.Row(6), "Geben Sie bitte den Dateinamen mit Endun");
  EXPECT_EQ(session.Row(7), "sr");
  EXPECT_EQ(session.CursorRow(), 7);
  EXPECT_EQ(session.CursorColumn(), 3);
  session.Resize(5, 30);  // the cursor's row stays in view
  session.Settle(0.2);
  EXPECT_EQ(session.Row(1), "Wenn die Datei falsch eingegeb");
  EXPECT_EQ(session.Row(5), "sr");
  EXPECT_EQ(session.CursorRow(), 5);
  session.Resize(12, 80);  // what was cut comes back, from the top
  session.Settle(0.2);
  EXPECT_EQ(session.Row(1), "Dieses Programm spiegelt b3d-Dateien an der z-Achse.");
  EXPECT_EQ(session.Row(7), "sr");
  EXPECT_EQ(session.CursorRow(), 7);
  session.Type("c.b3d\r");
  ASSERT_TRUE(session.WaitForText("Welchen Namen"));
  session.Type("out.b3d\r");
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(ReadFile(InDir("out.b3d")), "vertex -1,2,3\r\nface 3,2,1\r\n");
  EXPECT_EQ(session.Row(10), "Fertig.");
}

// tmux keeps what a clear of the whole screen takes away in its history:
// a redraw after each resize writes the rows in place, so however often
// the pane changes its size, the history gains no copy of the dialogue,
// and the pane shows the window of the screen that holds the cursor.
TEST_F(TerminalTest, ResizesLeaveNoCopyOfTheScreenInTheHistory) {
  if (std::system("command -v tmux > /dev/null 2>&1") != 0) B3D_LACKING("tmux");
  const std::string tmux = "tmux -L b3d-resize-" + std::to_string(getpid()) + " ";
  auto run = [&](const std::string& arguments) {
    return std::system((tmux + arguments + " > /dev/null 2>&1").c_str());
  };
  auto output = [&](const std::string& arguments) {
    std::string text;
    if (FILE* pipe = popen((tmux + arguments + " 2>/dev/null").c_str(), "r")) {
      char buffer[4096];
      for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
      pclose(pipe);
    }
    return text;
  };
  auto wait_for = [&](const std::string& text) {
    for (int i = 0; i < 500; ++i) {
      if (output("capture-pane -p -t run").find(text) != std::string::npos) return true;
      usleep(10000);
    }
    return false;
  };
  // What the pane of `columns` by `rows` is to show of the 80-by-25 screen
  // once the program has drawn it anew: the window that holds the cursor,
  // placed from the top-left corner by half its side at a time.
  PcScreen pc(80, 25);
  WriteDialogue(pc);
  pc.Write("src");
  auto corner = [](int side, int screen_side, int cursor) {
    if (side >= screen_side) return 1;
    int at = 1;
    while (cursor > at + side - 1) at = std::min(screen_side - side + 1, at + std::max(1, side / 2));
    return at;
  };
  auto drawn = [&](int columns, int rows) {
    int top = corner(rows, 25, pc.CursorRow()), left = corner(columns, 80, pc.CursorColumn());
    std::istringstream pane(output("capture-pane -p -t run"));
    std::vector<std::string> model = pc.Rows();
    std::string line;
    for (int r = 0; r < rows; ++r) {
      if (!std::getline(pane, line)) line.clear();
      while (!line.empty() && line.back() == ' ') line.pop_back();
      size_t at = static_cast<size_t>(top + r - 1);
      std::string row = at < model.size() && model[at].size() >= static_cast<size_t>(left)
                            ? model[at].substr(static_cast<size_t>(left - 1), static_cast<size_t>(columns))
                            : "";
      while (!row.empty() && row.back() == ' ') row.pop_back();
      if (line != row) return false;
    }
    return output("display -p -t run '#{cursor_y},#{cursor_x}'") ==
           std::to_string(pc.CursorRow() - top) + "," + std::to_string(pc.CursorColumn() - left) + "\n";
  };
  auto wait_until_drawn = [&](int columns, int rows) {
    for (int i = 0; i < 500; ++i) {
      if (drawn(columns, rows)) return true;
      usleep(10000);
    }
    return false;
  };
  ASSERT_EQ(run("new-session -d -s run -x 80 -y 25 -c " + dir_ + " " + kProgram), 0);
  // tmux leaves its socket behind when its server ends: the server and the
  // socket go however the test ends.
  std::string socket = output("display -p '#{socket_path}'");
  if (!socket.empty() && socket.back() == '\n') socket.pop_back();
  struct EndServer {
    std::function<int(const std::string&)> run;
    std::string socket;
    ~EndServer() {
      run("kill-server");
      if (!socket.empty()) unlink(socket.c_str());
    }
  } end_server{run, socket};
  ASSERT_TRUE(wait_for(kFirstPrompt));
  const std::string history = output("display -p -t run '#{history_size}'");
  run("send-keys -t run -l src");
  ASSERT_TRUE(wait_until_drawn(80, 25));
  struct Size {
    int columns, rows;
  };
  for (const Size& size : {Size{40, 10}, Size{120, 40}, Size{20, 5}, Size{80, 25}, Size{100, 30},
                           Size{60, 20}, Size{132, 50}, Size{80, 25}}) {
    run("resize-window -t run -x " + std::to_string(size.columns) + " -y " + std::to_string(size.rows));
    EXPECT_TRUE(wait_until_drawn(size.columns, size.rows)) << size.columns << "x" << size.rows << ":\n"
                                                            << output("capture-pane -p -t run");
  }
  run("send-keys -t run -l .b3d");
  ASSERT_TRUE(wait_for("src.b3d"));
  // tmux itself may keep a line when it shrinks and reflows a pane; what
  // must never be there is a copy of the dialogue (seven rows).
  int grown = std::stoi(output("display -p -t run '#{history_size}'")) - std::stoi(history);
  EXPECT_LT(grown, 7) << "rows gained by the history";
  std::string all = output("capture-pane -p -S - -t run");  // the history too
  EXPECT_EQ(all.find(kFirstPrompt), all.rfind(kFirstPrompt)) << all;
  run("send-keys -t run Enter");
  ASSERT_TRUE(wait_for(kSecondPrompt));
  run("send-keys -t run -l out.b3d");
  run("send-keys -t run Enter");
  for (int i = 0; i < 500 && !FileExists(InDir("out.b3d")); ++i) usleep(10000);
  EXPECT_EQ(ReadFile(InDir("out.b3d")), "vertex -1,2,3\r\nface 3,2,1\r\n");
}

// At the second prompt: what the screen holds, and a check that the
// terminal shows a window of it with the cursor behind the name.
class TargetPrompt {
 public:
  TargetPrompt(PtySession& session, int columns, int rows)
      : session_(session), columns_(columns), rows_(rows) {}
  bool Reach() {
    if (!session_.WaitForText(kFirstPrompt)) return false;
    session_.Type("src.b3d\r");
    return session_.WaitForText(kSecondPrompt);
  }
  // The screen keeps the size it started with.
  void Resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    session_.Resize(rows, columns);
  }
  ::testing::AssertionResult Shows(const std::string& name) const {
    std::vector<std::string> screen = DialogueRows();
    screen.push_back("src.b3d");
    screen.push_back(kSecondPrompt);
    screen.push_back(name);
    return ShowsWindowOf(session_, screen, static_cast<int>(name.size()) + 1, columns_, rows_,
                         screen_columns_, screen_rows_);
  }
  bool WaitUntilShown(const std::string& name) {
    return session_.WaitUntil([&] { return static_cast<bool>(Shows(name)); });
  }

 private:
  PtySession& session_;
  int columns_, rows_;
  const int screen_columns_ = 80, screen_rows_ = 25;
};

// Shrunk and grown again in the middle of a name, the screen goes on
// showing the name that will be used.
TEST_F(TerminalTest, AfterEveryResizeTheScreenShowsTheNameThatWillBeUsed) {
  PtySession session(kProgram, Options());
  TargetPrompt prompt(session, 80, 25);
  ASSERT_TRUE(prompt.Reach());
  session.Type("rechtsweiche_190_");
  ASSERT_TRUE(prompt.WaitUntilShown("rechtsweiche_190_"));
  prompt.Resize(9, 25);
  ASSERT_TRUE(prompt.WaitUntilShown("rechtsweiche_190_")) << prompt.Shows("rechtsweiche_190_").message();
  EXPECT_EQ(session.Row(9), "_190_");  // columns 13 to 21
  prompt.Resize(80, 25);
  ASSERT_TRUE(prompt.WaitUntilShown("rechtsweiche_190_")) << prompt.Shows("rechtsweiche_190_").message();
  session.Type("links");
  ASSERT_TRUE(prompt.WaitUntilShown("rechtsweiche_190_links"));
  prompt.Resize(1, 1);  // one cell: the cursor's
  ASSERT_TRUE(prompt.WaitUntilShown("rechtsweiche_190_links")) << prompt.Shows("rechtsweiche_190_links").message();
  prompt.Resize(80, 25);
  session.Type(".b3d");
  ASSERT_TRUE(prompt.WaitUntilShown("rechtsweiche_190_links.b3d"))
      << prompt.Shows("rechtsweiche_190_links.b3d").message();
  EXPECT_EQ(session.Row(9), "rechtsweiche_190_links.b3d");
  prompt.Resize(20, 25);
  session.Type("\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f");  // 12 Backspaces
  ASSERT_TRUE(prompt.WaitUntilShown("rechtsweiche_1")) << prompt.Shows("rechtsweiche_1").message();
  session.Type("90_links.b3d\r");
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(ReadFile(InDir("rechtsweiche_190_links.b3d")), "vertex -1,2,3\r\nface 3,2,1\r\n");
}

// Random letters, Backspaces and resizes: after every step the terminal
// shows the name as the editor holds it, wherever the window stands.
TEST_F(TerminalTest, RandomTypingBackspacesAndResizesShowTheNameAsItIs) {
  PtySession session(kProgram, Options());
  TargetPrompt prompt(session, 80, 25);
  ASSERT_TRUE(prompt.Reach());
  uint32_t seed = 2024;
  auto next = [&seed](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  std::string name;
  for (int step = 0; step < 150; ++step) {
    uint32_t what = next(10);
    if (what < 5 && name.size() < 70) {
      std::string letters;
      for (uint32_t n = 1 + next(6); n > 0; --n) letters += static_cast<char>('a' + next(26));
      session.Type(letters);
      name += letters;
    } else if (what < 7) {
      for (uint32_t n = 1 + next(4); n > 0; --n) {
        session.Type("\x7f");
        if (!name.empty()) name.pop_back();
      }
    } else {
      prompt.Resize(static_cast<int>(1 + next(next(3) == 0 ? 100 : 30)),
                    static_cast<int>(1 + next(next(3) == 0 ? 30 : 10)));
    }
    ASSERT_TRUE(prompt.WaitUntilShown(name)) << "step " << step << ": " << prompt.Shows(name).message();
  }
  session.Type("\r");
  EXPECT_EQ(session.Finish(), 0);
  if (!name.empty()) {
    EXPECT_TRUE(FileExists(InDir(name)));
  }
}

// --------------------------------------------------- the terminal as source

class TerminalSourceTest : public TerminalTest {
 protected:
  SessionOptions SourceOptions() {
    SessionOptions options = Options();
    options.input = Redirect::Terminal();
    return options;
  }
};

// A paste arrives in pieces of any size, with every kind of line end; all
// of it goes into the source, and nothing behind Ctrl-Z reaches the shell.
TEST_F(TerminalSourceTest, APasteOfAnyLengthIsReadWholeAndNothingIsLeftOver) {
  std::string paste, expected;
  static const char* kEnds[] = {"\r\n", "\r", "\n"};
  for (int i = 0; i < 200; ++i) {
    paste += "vertex " + std::to_string(i) + ",1,2" + kEnds[i % 3];
    expected += "vertex -" + std::to_string(i) + ",1,2\r\n";
  }
  paste += "\x1a" "face 1,2,3\r\nls\r\n";
  PtySession session(kProgram, SourceOptions());
  ASSERT_TRUE(AnswerWithTerminalSource(session));
  static const size_t kPieces[] = {7, 13, 1, 61, 250, 3};
  for (size_t at = 0, i = 0; at < paste.size(); at += kPieces[i++ % 6]) {
    session.Type(paste.substr(at, kPieces[i % 6]));
  }
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(ReadFile(InDir("out.b3d")), expected);
  EXPECT_EQ(session.LeftOverInput(), "");
  EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()));
}

// Typed lines: erase, Esc, keys without a code and Ctrl-D at a line's start.
TEST_F(TerminalSourceTest, TypedLinesAreEditedAsTheyAreShown) {
  PtySession session(kProgram, SourceOptions());
  ASSERT_TRUE(AnswerWithTerminalSource(session));
  session.Type("vertex 9\x7f" "8\x1b[A\r");
  session.Settle(0.2);
  session.Type("junk\x1b");
  session.Settle(0.3);  // a lone Esc empties the line
  session.Type("face 1,2,3\n\x04");
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(ReadFile(InDir("out.b3d")), "vertex -8\r\nface 3,2,1\r\n");
  EXPECT_EQ(session.Row(10), "vertex 8");
  EXPECT_EQ(session.Row(11), "face 1,2,3");
  EXPECT_EQ(session.Row(12), "Fertig.");
  EXPECT_EQ(session.LeftOverInput(), "");
}

// UTF-8 typed as source data is shown as itself where the PC has the
// glyph, taken back whole, and written as typed.
TEST_F(TerminalSourceTest, AnUmlautIsShownAsItselfAndTakenBackWhole) {
  PtySession session(kProgram, SourceOptions());
  ASSERT_TRUE(AnswerWithTerminalSource(session));
  session.Type("; B\xc3\xa4");
  ASSERT_TRUE(session.WaitUntil([&] { return session.Row(10) == "; B\u00e4"; }));
  EXPECT_EQ(session.CursorColumn(), 5);
  session.Type("\x7f\xc3\xb6ume \xe2\x82\xac\r\x1a");
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(ReadFile(InDir("out.b3d")), "; B\xc3\xb6ume \xe2\x82\xac\r\n");
  EXPECT_EQ(session.Row(10), "; B\u00f6ume ?") << "the PC has no glyph for the euro";
}

// A paste that never ends is thrown away for 5 seconds at most: the run
// then goes on and ends, though more keeps coming.
TEST_F(TerminalSourceTest, TheRestOfAPasteIsThrownAwayForFiveSecondsAtMost) {
  PtySession session(kProgram, SourceOptions());
  ASSERT_TRUE(AnswerWithTerminalSource(session));
  session.Type("vertex 1\r\x1a");
  auto start = std::chrono::steady_clock::now();
  auto seconds = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  while (!session.Exited() && seconds() < 9) {
    session.Type("echo more\n");
    session.WaitUntil([] { return true; });  // one look at the terminal
  }
  EXPECT_LT(seconds(), 8) << "the paste was read for as long as it came";
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(ReadFile(InDir("out.b3d")), "vertex -1\r\n");
}

TEST_F(TerminalSourceTest, CtrlCEndsTheRunAndLeavesNothingForTheShell) {
  PtySession session(kProgram, SourceOptions());
  ASSERT_TRUE(AnswerWithTerminalSource(session));
  session.Type("vert");
  session.Settle(0.1);
  session.Type("\x03" "ex 1\r");
  EXPECT_EQ(session.Finish(), 255);
  EXPECT_EQ(session.Row(10), "vert^C");
  EXPECT_EQ(session.LeftOverInput(), "");
  EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()));
}

// ---------------------------------------------------- the terminal as target

// Escape sequences, a title, Latin-1: the screen shows them as characters
// and nothing about the terminal changes.
TEST_F(TerminalTest, AFileShownOnTheTerminalCannotControlIt) {
  WriteFile(InDir("evil.b3d"), "\x1b[31mrot\x1b]0;Titel\x07 \xe4\xf6\xfc\r\nvertex 1\r\n");
  PtySession session(kProgram, Options());
  ASSERT_TRUE(session.WaitForText(kFirstPrompt));
  session.Type("evil.b3d\r");
  ASSERT_TRUE(session.WaitForText(kSecondPrompt));
  session.Type("/dev/tty\r");
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(session.Row(10), "\u2190[31mrot\u2190]0;Titel \u03a3\u00f7\u207f");
  EXPECT_EQ(session.Row(11), "vertex -1");
  EXPECT_EQ(session.Row(12), "Fertig.");
  for (int c = 1; c <= 25; ++c) EXPECT_TRUE(session.CellIsPlain(10, c)) << "column " << c;
  EXPECT_EQ(session.Title(), "");
  EXPECT_EQ(session.Bells(), 1);
  EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()));
}

// ------------------------------------------------------------------- keys

TEST_F(TerminalTest, AnUmlautIsOneCharacterForBackspace) {
  WriteFile(InDir("B\xc3\xa4ume.b3d"), "vertex 1\r\n");
  PtySession session(kProgram, Options());
  ASSERT_TRUE(session.WaitForText(kFirstPrompt));
  session.Type("B\xc3\xa4");
  session.Settle(0.1);
  EXPECT_EQ(session.CursorColumn(), 3);
  session.Type("\x7f\xc3\xa4ume.b3d");
  session.Settle(0.1);
  EXPECT_EQ(session.Row(7), "B\u00e4ume.b3d");
  session.Type("\r");
  ASSERT_TRUE(session.WaitForText(kSecondPrompt));
  session.Type("out.b3d\r");
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(ReadFile(InDir("out.b3d")), "vertex -1\r\n");
}

// Typed before the dialogue appears, under the shell's settings, Enter
// arrived as LF.
TEST_F(TerminalTest, AnEnterTypedBeforeTheStartIsAnEnter) {
  SessionOptions options = Options();
  options.wrapper = {"sh", "-c", "sleep 0.5; exec \"$0\""};
  PtySession session(kProgram, options);
  session.Type("src.b3d\r");
  ASSERT_TRUE(session.WaitForText(kSecondPrompt));
  session.Type("out.b3d\r");
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(ReadFile(InDir("out.b3d")), "vertex -1,2,3\r\nface 3,2,1\r\n");
}

TEST_F(TerminalTest, BlinkingLeftOnByAnotherProgramIsTurnedOff) {
  PtySession session(kProgram, Options());
  session.FeedScreen("\x1b[5m");
  ASSERT_TRUE(session.WaitForText(kFirstPrompt));
  EXPECT_FALSE(session.CellBlinks(1, 1));
  EXPECT_FALSE(session.CellBlinks(6, 1));
  session.Type("src.b3d\rout.b3d\r");
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_FALSE(session.CellBlinks(8, 1));
}

}  // namespace
}  // namespace b3d::testing
