// The console as a user meets it: keys typed on a real pseudo-terminal, the
// screen read cell by cell, and the terminal's settings afterwards.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <set>

#include "run_helpers.h"

namespace b3d::testing {
namespace {

// Runs the program on a pseudo-terminal, types names and control keys at its two prompts, and
// checks the screen, the exit code, the files left behind and the terminal's settings. The fixture
// puts src.b3d into the test's directory; a test then opens a PtySession, waits for text on the
// screen, types, and lets the output settle before it reads a row. Rows and columns count from 1:
// on a full-size screen the first name stands on row 7, the second on row 9, and what follows
// starts on row 10. To catch a run while it waits for its source, a test holds the writing end of
// a pipe.
class ConsoleTest : public ProgramTest {
 protected:
  // kSource is declared further down but is already set here, because default member initializers
  // run before the constructor's body.
  ConsoleTest() { WriteFile(InDir("src.b3d"), kSource); }

  // Leaves out the source, so that comparing the result with a set of one name proves both that
  // the target exists and that no temporary or misnamed file stands beside it.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    DIR* d = opendir(dir_.c_str());
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != ".." && name != "src.b3d") names.insert(name);
    }
    closedir(d);
    return names;
  }

  // Answers the first prompt, then types `keys` at the second, a '|' in
  // them standing for a pause that lets a lone Esc be one.
  void TypeAtSecondPrompt(PtySession& session, const std::string& keys) {
    ASSERT_TRUE(session.WaitForText(kFirstPrompt));
    session.Type("src.b3d\r");
    ASSERT_TRUE(session.WaitForText(kSecondPrompt));
    std::string part;
    for (char c : keys) {
      // For "abc\x1b|xy" the first part sent is "abc" and Esc, then comes the pause, then "xy".
      // Sent in one piece, Esc and x would be taken as Alt with a letter and ignored, leaving
      // "abcy" instead of "xy".
      if (c != '|') {
        part += c;
        continue;
      }
      session.Type(part);
      part.clear();
      session.Settle(0.15);
    }
    // Enter is not added: a caller that wants the name accepted types "\r" itself or puts it into
    // `keys`.
    session.Type(part);
  }

  // Mirrored, this is "vertex -1,2,3" and "face 3,2,1": the x value changes its sign and the order
  // of the face's corners is reversed.
  const std::string kSource = "vertex 1,2,3\r\nface 1,2,3\r\n";
};

// The name and the row are kept apart because they can differ: the file name holds the bytes as
// typed, while the screen shows them as characters of the PC's code page 437, so byte 0xe4 appears
// as a capital sigma.
struct KeyCase {
  const char* what;
  std::string keys;
  std::string name;  // the target the program creates
  std::string row;   // what stands on the row the name was typed on
};

TEST_F(ConsoleTest, KeysGiveTheNameAndTheScreen) {
  const std::string n126(126, 'n');
  const KeyCase cases[] = {
      {"erase key", "abc\x7f" "d", "abd", "abd"},
      {"Ctrl-H", "abc\x08" "d", "abd", "abd"},
      {"Ctrl-S", "abcd\x13", "abc", "abc"},
      {"Tab, Ctrl-Z, Ctrl-Q, LF are ignored", "a\tb\x1a" "c\x11" "d\n", "abcd", "abcd"},
      {"cursor and function keys", "a\x1b[Ab\x1bOPc\x1b[[Ad\x1b[1;5Ce\x1b[15~", "abcde", "abcde"},
      {"Alt with a letter", "a\x1bxb", "ab", "ab"},
      {"Esc empties the line", "abc\x1b|xy", "xy", "xy"},
      {"Esc on an empty line", "\x1b|z", "z", "z"},
      // A read that fills the buffer may end inside a key: the rest is
      // waited for a moment, then the Esc alone is Esc.
      {"Esc at the end of a full read", std::string(63, 'x') + "\x1b|ab", "ab", "ab"},
      {"Backspace on an empty line", "\x7f\x7fq", "q", "q"},
      {"codes 128 to 255", "\xe4\xf6\x81", "\xe4\xf6\x81", "\u03a3\u00f7\u00fc"},
      {"the 127th character is ignored", n126 + "xy", n126, n126.substr(0, 80)},
      {"Ctrl-F after one character", "x\x06", "xrc.b3d", "xrc.b3d"},
      {"Ctrl-D twice after one character", "o\x04\x04", "orc", "orc"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    WriteFile(InDir("src.b3d"), kSource);
    PtySession session(kProgram, Options());
    TypeAtSecondPrompt(session, c.keys);
    session.Settle(0.1);
    EXPECT_EQ(session.Row(9), c.row);
    session.Type("\r");
    EXPECT_EQ(session.Finish(), 0);
    EXPECT_EQ(Files(), std::set<std::string>{c.name});
    EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()));
  }
}

TEST_F(ConsoleTest, Code127IsACharacterWhenTheEraseKeyIsCtrlH) {
  SessionOptions options = Options();
  // With 8 as the erase character, 127 loses that role and is entered as a character, shown as the
  // code page's house sign (U+2302). The final Ctrl-H then removes the c.
  options.erase_character = 8;
  PtySession session(kProgram, options);
  TypeAtSecondPrompt(session, "a\x7f" "bc\x08");
  session.Settle(0.1);
  EXPECT_EQ(session.Row(9), "a\u2302b");
  session.Type("\r");
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(Files(), std::set<std::string>{"a\x7f" "b"});
  EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()));
}

// A terminal without an erase key (stty erase undef) has Ctrl-H alone: the
// byte that stands for "no key" is no Backspace.
TEST_F(ConsoleTest, WithoutAnEraseKeyCtrlHErasesAndNulIsNothing) {
  SessionOptions options = Options();
  options.erase_character = _POSIX_VDISABLE;
  PtySession session(kProgram, options);
  TypeAtSecondPrompt(session, std::string("ab\0c\x08" "d", 6));
  session.Settle(0.1);
  EXPECT_EQ(session.Row(9), "abd");
  session.Type("\r");
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(Files(), std::set<std::string>{"abd"});
  EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()));
}

TEST_F(ConsoleTest, EscAfterALineBlanksItAndLeavesTheCursorAtItsStart) {
  PtySession session(kProgram, Options());
  TypeAtSecondPrompt(session, "abcdef|\x1b");
  // As long as the pause '|' stands for: the Esc is the last key sent, and only the silence after
  // it tells it from the start of a key sequence.
  session.Settle(0.15);
  EXPECT_EQ(session.Row(9), "");
  EXPECT_EQ(session.CursorRow(), 9);
  EXPECT_EQ(session.CursorColumn(), 1);
}

TEST_F(ConsoleTest, CtrlFAloneTypesTheSourceNameWhichIsRefused) {
  PtySession session(kProgram, Options());
  TypeAtSecondPrompt(session, "\x06");
  session.Settle(0.1);
  EXPECT_EQ(session.Row(9), "src.b3d");
  session.Type("\r");
  // The same number as the command line gives when the target is the source itself.
  EXPECT_EQ(session.Finish(), 5);
  EXPECT_EQ(ReadFile(InDir("src.b3d")), kSource);
}

TEST_F(ConsoleTest, CtrlDAndCtrlFAtTheFirstPromptDoNothing) {
  PtySession session(kProgram, Options());
  ASSERT_TRUE(session.WaitForText(kFirstPrompt));
  session.Type("\x04\x06src.b3d\r");
  ASSERT_TRUE(session.WaitForText(kSecondPrompt));
  EXPECT_EQ(session.Row(7), "src.b3d");
}

TEST_F(ConsoleTest, KeysTypedAheadAreReadAtThePrompt) {
  PtySession session(kProgram, Options());
  ASSERT_TRUE(session.WaitForText("Dieses Programm"));
  // Both answers are sent as soon as the opening text shows. They would be lost if the program
  // threw away pending input when it sets up the terminal or shows a prompt.
  session.Type("src.b3d\rout.b3d\r");
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(Files(), std::set<std::string>{"out.b3d"});
}

// The screen has the terminal's size at the start, whatever it is: the
// dialogue wraps at its last column and scrolls at its last row, as on a
// PC in a text mode of that size, and the terminal shows it cell by cell.
TEST_F(ConsoleTest, TheScreenHasTheTerminalsSizeAtTheStart) {
  struct Size {
    int columns, rows;
    std::string target;
  };
  for (const Size& size : {Size{40, 10, "out.b3d"}, Size{80, 25, "out.b3d"}, Size{132, 50, "out.b3d"},
                           Size{20, 8, std::string(45, 'v')}, Size{40, 12, std::string(40, 'w')},
                           Size{9, 3, "rechtsweiche_190_links.b3d"}, Size{1, 1, "o.b3d"},
                           Size{100, 10, "out.b3d"}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    WriteFile(InDir("src.b3d"), kSource);
    SessionOptions options = Options();
    options.columns = size.columns;
    options.rows = size.rows;
    PtySession session(kProgram, options);
    PcScreen pc(size.columns, size.rows);
    auto shows = [&] { return ShowsScreen(session, pc, size.columns, size.rows); };
    WriteDialogue(pc);
    ASSERT_TRUE(session.WaitUntil([&] { return shows(); })) << shows().message();
    session.Type("src.b3d");
    pc.Write("src.b3d");
    ASSERT_TRUE(session.WaitUntil([&] { return shows(); })) << shows().message();
    session.Type("\r");
    pc.Write("\r\n");
    pc.Line(kSecondPrompt);
    ASSERT_TRUE(session.WaitUntil([&] { return shows(); })) << shows().message();
    session.Type(size.target);
    pc.Write(size.target);
    ASSERT_TRUE(session.WaitUntil([&] { return shows(); })) << shows().message();
    session.Type("\r");
    pc.Write("\r\n");
    pc.Line("Fertig.");
    EXPECT_EQ(session.Finish(), 0);
    EXPECT_TRUE(shows()) << shows().message();
    EXPECT_EQ(ReadFile(InDir(size.target)), "vertex -1,2,3\r\nface 3,2,1\r\n");
  }
  PtySession narrow(kProgram, [&] {
    SessionOptions options = Options();
    options.columns = 40;
    options.rows = 10;
    return options;
  }());
  ASSERT_TRUE(narrow.WaitForText("Endun"));
  narrow.Settle(0.1);
  EXPECT_EQ(narrow.Row(1), "der z-Achse.") << "eleven rows: the first scrolled away";
  EXPECT_EQ(narrow.Row(8), "Geben Sie bitte den Dateinamen mit Endun");
  EXPECT_EQ(narrow.Row(9), "g ein:");
}

// The screen keeps the size it started with: a terminal made smaller shows
// the window that holds the cursor, one made larger the screen at its
// top-left corner with the rest blank, and back at the start size all of
// it as before.
TEST_F(ConsoleTest, TheScreenKeepsItsSizeThroughResizes) {
  WriteFile(InDir("rechtsweiche_190_links.b3d"), kSource);
  SessionOptions options = Options();
  options.columns = 40;
  options.rows = 10;
  PtySession session(kProgram, options);
  PcScreen pc(40, 10);
  WriteDialogue(pc);
  ASSERT_TRUE(session.WaitUntil([&] { return ShowsScreen(session, pc, 40, 10); }));
  session.Type("rechtsweiche_190_");
  pc.Write("rechtsweiche_190_");
  struct Size {
    int columns, rows;
  };
  for (const Size& size : {Size{20, 5}, Size{120, 40}, Size{40, 10}, Size{9, 3}, Size{60, 12},
                           Size{40, 10}}) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    session.Resize(size.rows, size.columns);
    auto shows = [&] { return ShowsScreen(session, pc, size.columns, size.rows); };
    ASSERT_TRUE(session.WaitUntil([&] { return shows(); })) << shows().message();
  }
  session.Resize(60, 100);
  session.Type("links.b3d\r");
  pc.Write("links.b3d\r\n");
  pc.Line(kSecondPrompt);
  ASSERT_TRUE(session.WaitForText("Welchen Namen"));  // wrapped at the 40th column
  session.Settle(0.1);
  EXPECT_TRUE(ShowsScreen(session, pc, 100, 60)) << ShowsScreen(session, pc, 100, 60).message();
  EXPECT_EQ(session.Row(11), "") << "the screen ends at its tenth row";
}

// Backspace at the first column takes back the last character of the row
// above: the screen shows the name that is used, across the wrap.
TEST_F(ConsoleTest, BackspaceFollowsTheNameBackUpARow) {
  PtySession session(kProgram, Options());
  TypeAtSecondPrompt(session, std::string(80, 'n'));
  ASSERT_TRUE(session.WaitUntil([&] { return session.CursorRow() == 10 && session.CursorColumn() == 1; }));
  session.Type(std::string(15, '\x7f'));
  ASSERT_TRUE(session.WaitUntil([&] { return session.CursorRow() == 9 && session.CursorColumn() == 66; }));
  EXPECT_EQ(session.Row(9), std::string(65, 'n'));
  session.Type("XYZW");
  ASSERT_TRUE(session.WaitUntil([&] { return session.Row(9) == std::string(65, 'n') + "XYZW"; }))
      << session.Row(9);
  EXPECT_EQ(session.Row(10), "");
  session.Type("\r");
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(Files(), std::set<std::string>{std::string(65, 'n') + "XYZW"});
}

TEST_F(ConsoleTest, CtrlBreakAtTheFirstPromptEndsWith255AndOpensNothing) {
  PtySession session(kProgram, Options());
  ASSERT_TRUE(session.WaitForText(kFirstPrompt));
  session.Type("ab");
  session.Settle(0.1);
  session.Type("\x03");  // the terminal's interrupt key
  EXPECT_EQ(session.Finish(), 255);
  EXPECT_EQ(session.Row(7), "ab^C");
  EXPECT_EQ(session.CursorRow(), 8);
  EXPECT_EQ(session.CursorColumn(), 1);
  EXPECT_EQ(session.Output(), "");
  EXPECT_TRUE(Files().empty());
  EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()));
}

TEST_F(ConsoleTest, CtrlBreakAtTheSecondPromptCreatesNoTarget) {
  PtySession session(kProgram, Options());
  TypeAtSecondPrompt(session, "out.b3d");
  session.Settle(0.1);
  // Sent as a signal instead of typed, so the ^C expected on row 9 cannot be the terminal's echo
  // of a key.
  session.Signal(SIGINT);
  EXPECT_EQ(session.Finish(), 255);
  EXPECT_EQ(session.Row(9), "out.b3d^C");
  EXPECT_TRUE(Files().empty());
  EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()));
}

// A Break during the conversion ends the run at the next line: "^C" in
// place of "Fertig.", and the target is not made, as no run that ends early
// makes one.
TEST_F(ConsoleTest, CtrlBreakDuringTheConversionEndsTheRunWithCtrlCInPlaceOfFertig) {
  PtySession session(kProgram, Options());
  int writer = StartWithPipeSource(session, "out.b3d");  // the program now waits for the pipe
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, kSource.data(), kSource.size()), static_cast<ssize_t>(kSource.size()));
  session.Settle(0.2);
  session.Type("\x03");
  EXPECT_EQ(session.Finish(), 255);
  close(writer);
  EXPECT_EQ(session.Row(10), "^C");
  EXPECT_EQ(session.ScreenText().find("Fertig."), std::string::npos);
  EXPECT_EQ(session.Output(), "");
  EXPECT_FALSE(FileExists(InDir("out.b3d")));
  EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
  EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()));
}

// After "Fertig." only the files' close is left, and no step of the
// console comes before its own close: a Ctrl-C typed while the target is
// synced is seen there, and the run still ends with 255, without a report.
TEST_F(ConsoleTest, CtrlBreakWhileTheTargetIsClosedEndsTheRunWith255) {
  if (std::string lack = StraceCannotInject(); !lack.empty()) B3D_LACKING(lack);
  SessionOptions options = Options();
  options.wrapper = {"strace", "-o", "/dev/null", "-qq", "-e", "trace=fsync", "-e",
                     "inject=fsync:delay_enter=1500000:when=1"};
  PtySession session(kProgram, options);
  ASSERT_TRUE(session.WaitForText(kFirstPrompt));
  session.Type("src.b3d\r");
  ASSERT_TRUE(session.WaitForText(kSecondPrompt));
  session.Type("out.b3d\r");
  ASSERT_TRUE(session.WaitForText("Fertig."));
  session.Settle(0.2);
  session.Type("\x03");
  EXPECT_EQ(session.Finish(), 255);
  EXPECT_NE(session.ScreenText().find("^C"), std::string::npos);
  EXPECT_EQ(session.Output(), "");
  EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()));
}

// A long conversion, its source still coming: the Break ends it within a
// moment, and an old target stays as it was.
TEST_F(ConsoleTest, CtrlBreakEndsALongConversionAtOnce) {
  WriteFile(InDir("out.b3d"), "; the old target\r\n");
  PtySession session(kProgram, Options());
  int writer = StartWithPipeSource(session, "out.b3d");
  ASSERT_GE(writer, 0);
  std::string lines;
  for (int i = 0; i < 4000; ++i) lines += "vertex 1.000,2.000,3.000\r\n";
  void (*was)(int) = signal(SIGPIPE, SIG_IGN);  // the program stops reading
  auto feed = [&] {
    for (size_t at = 0; at < lines.size();) {
      ssize_t n = write(writer, lines.data() + at, lines.size() - at);
      if (n > 0) at += static_cast<size_t>(n);
      if (n <= 0 || session.Exited()) return;
      session.WaitUntil([] { return true; });
    }
  };
  for (int i = 0; i < 20; ++i) feed();
  ASSERT_FALSE(session.Exited());
  session.Type("\x03");
  auto start = std::chrono::steady_clock::now();
  while (!session.Exited() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) feed();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(session.Finish(), 255);
  close(writer);
  signal(SIGPIPE, was);
  EXPECT_EQ(session.Row(10), "^C");
  EXPECT_EQ(session.ScreenText().find("Fertig."), std::string::npos);
  EXPECT_EQ(ReadFile(InDir("out.b3d")), "; the old target\r\n");
  EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
}

// A source that blocks, a FIFO that no program writes to yet, and a target
// that blocks, a FIFO that no program reads yet: the Break leaves either,
// as it leaves a prompt.
TEST_F(ConsoleTest, CtrlBreakLeavesAFileThatBlocks) {
  WriteFile(InDir("in.b3d"), "vertex 1,2,3\r\n");
  struct Case {
    const char* names;
    int echo_row;  // the row of the name typed last, "^C" below it
    bool asks_for_target;
  };
  const Case cases[] = {{"pipe.b3d\r", 7, false}, {"in.b3d\rpipe.b3d\r", 9, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    std::filesystem::remove(InDir("pipe.b3d"));
    ASSERT_EQ(mkfifo(InDir("pipe.b3d").c_str(), 0666), 0);
    PtySession session(kProgram, Options());
    ASSERT_TRUE(session.WaitForText(kFirstPrompt));
    session.Type(c.names);
    session.Settle(0.3);
    ASSERT_FALSE(session.Exited());
    session.Type("\x03");
    EXPECT_EQ(session.Finish(), 255);
    EXPECT_EQ(session.Row(c.echo_row), "pipe.b3d");
    EXPECT_EQ(session.Row(c.echo_row + 1), "^C");
    EXPECT_EQ(session.ScreenText().find(kSecondPrompt) != std::string::npos, c.asks_for_target);
    EXPECT_EQ(session.Output(), "");
    EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()));
  }
}

// A Break leaves an existing target as it was, also one written in place
// (a second name): it is written over only at a whole close.
TEST_F(ConsoleTest, CtrlBreakKeepsAnOldTargetAlsoOneWrittenInPlace) {
  std::string source, mirrored;
  for (int i = 0; i < 20; ++i) {
    source += "vertex 1,2,3\r\n";
    mirrored += "vertex -1,2,3\r\n";  // 300 bytes: two whole blocks, and 44 more
  }
  const std::string old_target = "; the old target\r\n";
  for (bool second_name : {false, true}) {
    SCOPED_TRACE(second_name ? "written in place" : "replaced at the end");
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    WriteFile(InDir("out.b3d"), old_target);
    if (second_name) {
      ASSERT_EQ(link(InDir("out.b3d").c_str(), InDir("other.b3d").c_str()), 0);
    }
    PtySession session(kProgram, Options());
    int writer = StartWithPipeSource(session, "out.b3d");
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, source.data(), source.size()), static_cast<ssize_t>(source.size()));
    ASSERT_TRUE(WaitForTemporarySize(dir_, 256));  // two blocks of the mirror went out
    session.Type("\x03");
    EXPECT_EQ(session.Finish(), 255);
    close(writer);
    EXPECT_EQ(session.Row(10), "^C");
    EXPECT_EQ(ReadFile(InDir("out.b3d")), old_target);
    if (second_name) {
      EXPECT_EQ(ReadFile(InDir("other.b3d")), old_target);
    }
    EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
  }
}

TEST_F(ConsoleTest, SigtermAndSighupEndTheRunAtOnceWithoutCtrlC) {
  for (int signo : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signo);
    PtySession session(kProgram, Options());
    ASSERT_TRUE(session.WaitForText(kFirstPrompt));
    session.Type("abc");
    session.Settle(0.1);
    session.Signal(signo);
    // The program ends with its own exit code here, whereas without the dialogue the same signals
    // end it by signal.
    EXPECT_EQ(session.Finish(), 255);
    EXPECT_EQ(session.Row(7), "abc");
    EXPECT_EQ(session.Output(), "");
    EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()));
  }
}

TEST_F(ConsoleTest, SigtermEndsARunThatWaitsForItsSource) {
  PtySession session(kProgram, Options());
  int writer = StartWithPipeSource(session, "out.b3d");  // the program now waits for the pipe
  ASSERT_GE(writer, 0);
  // Unlike the Break, which waits for "Fertig.", this signal ends the run during the wait. The
  // writer stays open until the last line of the test, so an end of file cannot be what ended it.
  session.Signal(SIGTERM);
  EXPECT_EQ(session.Finish(), 255);
  EXPECT_EQ(session.Output(), "");
  EXPECT_EQ(session.ScreenText().find("Fertig."), std::string::npos);
  EXPECT_FALSE(FileExists(InDir("out.b3d")));  // a new target that was never whole
  EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
  EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()));
  close(writer);
}

TEST_F(ConsoleTest, OutputToTheTerminalItselfStandsAboveFertig) {
  for (bool by_name : {true, false}) {
    SCOPED_TRACE(by_name ? "/dev/tty" : "empty name, standard output on the terminal");
    SessionOptions options = Options();
    if (!by_name) options.output = Redirect::Terminal();
    PtySession session(kProgram, options);
    // Either way one row holds the answer, be it a name or nothing, so the mirrored lines start on
    // row 10 in both cases.
    TypeAtSecondPrompt(session, by_name ? "/dev/tty\r" : "\r");
    EXPECT_EQ(session.Finish(), 0);
    EXPECT_EQ(session.Row(10), "vertex -1,2,3");
    EXPECT_EQ(session.Row(11), "face 3,2,1");
    EXPECT_EQ(session.Row(12), "Fertig.");
    EXPECT_EQ(session.CursorRow(), 13);
  }
}

TEST_F(ConsoleTest, TheTerminalAsSourceIsReadLineByLineWithEcho) {
  SessionOptions options = Options();
  options.input = Redirect::Terminal();
  PtySession session(kProgram, options);
  ASSERT_TRUE(AnswerWithTerminalSource(session));
  session.Type("vertex 5\r");
  session.Settle(0.1);
  // The x is erased before Enter, so the program reads the line as "face 1,2,3", and the echo on
  // row 11 shows no trace of it.
  session.Type("face 1,2,x\x7f" "3\r");
  session.Settle(0.1);
  // Ctrl-Z at the start of a line ends the source, as the end of a file would.
  session.Type("\x1a");
  EXPECT_EQ(session.Finish(), 0);
  EXPECT_EQ(ReadFile(InDir("out.b3d")), "vertex -5\r\nface 3,2,1\r\n");
  EXPECT_EQ(session.Row(10), "vertex 5");
  EXPECT_EQ(session.Row(11), "face 1,2,3");
  EXPECT_EQ(session.Row(12), "Fertig.");
  EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()));
}

TEST_F(ConsoleTest, TheInterruptKeyWhileTheTerminalIsTheSourceEndsTheRun) {
  SessionOptions options = Options();
  options.input = Redirect::Terminal();
  PtySession session(kProgram, options);
  ASSERT_TRUE(AnswerWithTerminalSource(session));
  session.Type("vert");
  session.Settle(0.1);
  session.Type("\x03");
  // While the terminal is the source, the Break is not held back until "Fertig.", as it is with a
  // pipe: the unfinished line is dropped and the run ends.
  EXPECT_EQ(session.Finish(), 255);
  EXPECT_EQ(session.Row(10), "vert^C");
  EXPECT_EQ(session.ScreenText().find("Fertig."), std::string::npos);
  EXPECT_EQ(session.Output(), "");
  EXPECT_TRUE(SameSettings(session.SettingsBefore(), session.SettingsNow()));
}

}  // namespace
}  // namespace b3d::testing
