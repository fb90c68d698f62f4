// `b3d-mirror SOURCE TARGET` as a script runs it: no pseudo-terminal, a new
// session without a controlling terminal, the standard handles on files and
// pipes; exit codes, the one line on standard error, the files it leaves,
// and the signals a shell loop or make sends.
#include <sys/socket.h>
#include <sys/un.h>

#include "../b3d_reader.h"
#include "command_line_run.h"

namespace b3d::testing {
namespace {

// A real object: CR LF and LF line ends, a lone CR, Face2, comments, a
// Translate, a line of 300 characters, no line end at the end.
std::string MixedObject() {
  return "; mirrored by a script\r\n[MeshBuilder]\r\nvertex 1.5,2,3\r\nVertex  -1.8, 0.3,24.7\n"
         "vertex 2.2,4.00,-0.8;0\r\nface 0,1,2,3\r\nFace2 3,2,1,0,\nFace 0,1,2,3 ; Oberseite\r"
         "Translate 9,0,0\r\n\r\n" +
         std::string(300, 'x') + "\r\nLoad textur.png\r\nfacet 1,2\r\nface 1,2,3,4,5";
}

TEST_F(CommandLineTest, TheTargetIsTheOneTheDialogueWrites) {
  struct Case {
    std::string what;
    std::string source;
    std::string extension = ".b3d";
  };
  std::string big;
  for (int i = 0; big.size() < 60000; ++i) {
    big += "vertex " + std::to_string(i % 7 - 3) + ".25," + std::to_string(i) + ",0\n";
    if (i % 3 == 0) big += "face " + std::to_string(i) + "," + std::to_string(i + 1) + ",2,3\r\n";
  }
  const Case cases[] = {
      {"a mixed object", MixedObject()},
      {"an empty source", ""},
      {"a Ctrl-Z in a line", "vertex 1,2,3\r\nface 1,2,3\x1a" "face 4,5,6\r\n"},
      {"a generated object of 60 KB", big},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  for (const auto& example : std::filesystem::directory_iterator(B3D_EXAMPLES)) {
    std::string extension = example.path().extension().string();
    if (extension != ".b3d" && extension != ".csv" && extension != ".animated") continue;  // a texture
    all.push_back({example.path().string(), ReadFile(example.path()), example.path().extension().string()});
  }
  for (const Case& c : all) {
    std::string object = "object" + c.extension;
    WriteFile(InDir(object), c.source);
    Outcome dialogue = RunWithNames(object, "dialogue" + c.extension);
    ASSERT_EQ(dialogue.exit_code, 0) << c.what;
    Ended ended = Run({object, "command-line" + c.extension});
    EXPECT_EQ(ended.exit_code, 0) << c.what;
    EXPECT_EQ(ended.output, "") << c.what;
    // An empty source is no object, a Ctrl-Z before the end leaves the
    // rest unread, and an animated object mirrored alone leaves the objects
    // it names as they are, which the command line says.
    std::string said = c.source.empty() ? "b3d-mirror: " + object + ": kein b3d- oder CSV-Objekt, nichts gespiegelt\n"
                       : c.what == "a Ctrl-Z in a line"
                           ? "b3d-mirror: " + object + ": Strg+Z in Zeile 2 beendet die Quelle, der Rest wird nicht gelesen\n"
                       : c.extension == ".animated"
                           ? "b3d-mirror: " + object + ": die Objekte, die es nennt, werden nicht mitgespiegelt\n"
                           : "";
    EXPECT_EQ(ended.errors, said) << c.what;
    EXPECT_EQ(ReadFile(InDir("command-line" + c.extension)), ReadFile(InDir("dialogue" + c.extension))) << c.what;
    EXPECT_EQ(ReadFile(InDir(object)), c.source) << c.what;
  }
}

// A Ctrl-Z ends the source as it ended a text file on the PC; one that
// leaves bytes unread is said, in the line it stands in, and the run still
// ends with 0. Nothing past it is read: a pipe whose block ends in it
// tells nothing of what may follow.
TEST_F(CommandLineTest, ACtrlZBeforeTheLastByteIsSaid) {
  const std::string x127(127, 'x');
  struct Case {
    const char* what;
    std::string source;
    bool piped;
    const char* line;  // the Ctrl-Z's line, or null for no warning
    std::string target;
  };
  const Case cases[] = {
      {"at a line's start", "vertex 1,2,3\r\n\x1avertex 4,5,6\r\n", false, "2", "vertex -1,2,3\r\n"},
      {"in a line's text", "vertex 1,2,3\nface 1,2,3\x1a; rest\n", false, "2", "vertex -1,2,3\r\nface 3,2,1\r\n"},
      {"the first byte", "\x1avertex 1,2,3\r\n", false, "1", ""},
      {"the last byte", "vertex 1,2,3\r\n\x1a", false, nullptr, "vertex -1,2,3\r\n"},
      {"the last byte, after text", "vertex 1,2,3\x1a", false, nullptr, "vertex -1,2,3\r\n"},
      {"the last byte of a block, the file goes on", x127 + "\n\x1a" + "vertex 1,2,3\r\n", false, "2",
       x127 + "\r\n"},
      {"the last of a pipe's block", "vertex 1,2,3\r\n\x1a", true, nullptr, "vertex -1,2,3\r\n"},
      {"in a pipe's block", "vertex 1,2,3\r\n\x1a\x1a", true, "2", "vertex -1,2,3\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(InDir("ctrl-z.b3d"), c.source);
    Launch launch;
    launch.arguments = {c.piped ? "-" : "ctrl-z.b3d", "out.b3d"};
    int ends[2] = {-1, -1};
    if (c.piped) {
      ASSERT_EQ(pipe(ends), 0);
      ASSERT_EQ(write(ends[1], c.source.data(), c.source.size()), static_cast<ssize_t>(c.source.size()));
      launch.input_fd = ends[0];
    }
    pid_t pid = Start(launch);
    if (c.piped) close(ends[0]);
    Ended ended = Wait(pid);
    if (c.piped) close(ends[1]);
    EXPECT_EQ(ended.exit_code, 0);
    std::string name = c.piped ? "-" : "ctrl-z.b3d";
    std::string said = c.line == nullptr ? std::string()
                                         : "b3d-mirror: " + name + ": Strg+Z in Zeile " + c.line +
                                               " beendet die Quelle, der Rest wird nicht gelesen\n";
    if (c.target.find("vertex") == std::string::npos) {
      said += "b3d-mirror: " + name + ": kein b3d- oder CSV-Objekt, nichts gespiegelt\n";
    }
    EXPECT_EQ(ended.errors, said);
    EXPECT_EQ(ReadFile(InDir("out.b3d")), c.target);
  }
}

TEST_F(CommandLineTest, TheDashIsStandardInputOrOutput) {
  WriteFile(InDir("object.b3d"), MixedObject());
  ASSERT_EQ(RunWithNames("object.b3d", "expected.b3d").exit_code, 0);
  std::string expected = ReadFile(InDir("expected.b3d"));
  struct Case {
    const char* source;
    const char* target;
  };
  const Case cases[] = {{"-", "out.b3d"}, {"object.b3d", "-"}, {"-", "-"}};
  for (const Case& c : cases) {
    unlink(InDir("out.b3d").c_str());
    Launch launch;
    launch.arguments = {c.source, c.target};
    launch.input = {Input::kFile, InDir("object.b3d")};
    Ended ended = Run(launch);
    std::string what = std::string(c.source) + " " + c.target;
    EXPECT_EQ(ended.exit_code, 0) << what;
    EXPECT_EQ(ended.errors, "") << what;
    if (std::string(c.target) == "-") {
      EXPECT_EQ(ended.output, expected) << what;
    } else {
      EXPECT_EQ(ended.output, "") << what;
      EXPECT_EQ(ReadFile(InDir("out.b3d")), expected) << what;
    }
  }
}

// A CSV object from a pipe or a file on standard input to standard output:
// no name chooses the format, its first vertex line does.
TEST_F(CommandLineTest, ACsvObjectFromStandardInputToStandardOutput) {
  std::string source = ReadFile(std::string(B3D_EXAMPLES) + "/fence.csv");
  WriteFile(InDir("fence.csv"), source);
  ASSERT_EQ(Run({"fence.csv", "expected.csv"}).exit_code, 0);
  Launch launch;
  launch.arguments = {"-", "-"};
  launch.input = {Input::kFile, InDir("fence.csv")};
  Ended ended = Run(launch);
  EXPECT_EQ(ended.exit_code, 0);
  EXPECT_EQ(ended.errors, "");
  EXPECT_EQ(ended.output, ReadFile(InDir("expected.csv")));
  EXPECT_TRUE(IsMirrorImage(source, ended.output, Spelling::kCsv)) << ended.output;
}

TEST_F(CommandLineTest, ALineTooLongToMirrorIsCopiedUnchangedAndNamed) {
  const std::string long_line = "vertex 1," + std::string(70000, '9');
  WriteFile(InDir("in.b3d"), "vertex 1,2,3\n" + long_line + "\nface 0,1,2\n");
  Ended ended = Run({"in.b3d", "out.b3d"});
  EXPECT_EQ(ended.exit_code, 0);
  EXPECT_EQ(ended.errors, "b3d-mirror: in.b3d: Zeile 2 länger als 65535 Zeichen, unverändert übernommen\n");
  EXPECT_EQ(ReadFile(InDir("out.b3d")), "vertex -1,2,3\r\n" + long_line + "\r\nface 2,1,0\r\n");
  // One byte less fits, and is mirrored whole.
  const std::string longest = "vertex 1," + std::string(65535 - 9, '9');
  WriteFile(InDir("in.b3d"), longest + "\r\n");
  ended = Run({"in.b3d", "out.b3d"});
  EXPECT_EQ(ended.errors, "");
  EXPECT_EQ(ReadFile(InDir("out.b3d")), "vertex -1," + std::string(65535 - 9, '9') + "\r\n");
}

// An animated object, a route or a texture list given by mistake is copied,
// and standard error says that nothing was mirrored.
TEST_F(CommandLineTest, ASourceThatIsNoObjectIsCopiedWithAWarning) {
  // A route is a CSV file too, but no object.
  const std::string route = "With Route\r\n.Gauge 1435\r\nWith Track\r\n.Rail 1; 3.8; 0\r\n";
  WriteFile(InDir("strecke.csv"), route);
  Ended ended = Run({"strecke.csv", "strecke-rechts.csv"});
  EXPECT_EQ(ended.exit_code, 0);
  EXPECT_EQ(ended.errors, "b3d-mirror: strecke.csv: kein b3d- oder CSV-Objekt, nichts gespiegelt\n");
  EXPECT_EQ(ReadFile(InDir("strecke-rechts.csv")), route);
  // An animated object is one, mirrored by its own rules; the objects it
  // names are not mirrored with it, which is said.
  WriteFile(InDir("mast.animated"), "[Object]\r\nStates = mast.csv, mast-rot.csv\r\nTranslateXFunction = 1\r\n");
  ended = Run({"mast.animated", "mast-rechts.animated"});
  EXPECT_EQ(ended.exit_code, 0);
  EXPECT_EQ(ended.errors, "b3d-mirror: mast.animated: die Objekte, die es nennt, werden nicht mitgespiegelt\n");
  EXPECT_EQ(ReadFile(InDir("mast-rechts.animated")),
            "[Object]\r\nStates = mast.csv, mast-rot.csv\r\nTranslateXFunction = 1\r\n"
            "TranslateXDirection = -1, 0, 0\r\n");
  // b3d lines in a file named CSV are no object of that format.
  WriteFile(InDir("wall.csv"), "[MeshBuilder]\r\n");
  EXPECT_EQ(Run({"wall.csv", "out.csv"}).errors, "");
  WriteFile(InDir("wall.csv"), "Vertex 1,2,3\r\nFace 0,1,2\r\n");
  EXPECT_EQ(Run({"wall.csv", "out.csv"}).errors, "b3d-mirror: wall.csv: kein b3d- oder CSV-Objekt, nichts gespiegelt\n");
}

TEST_F(CommandLineTest, NamesAreUsedWhole) {
  WriteFile(InDir("in.b3d"), "vertex 1,2,3\r\n");
  std::string long_name(200, 'l');
  long_name += ".b3d";
  std::string deep;  // a path of more than 255 characters
  for (int i = 0; i < 6; ++i) {
    deep += std::string(50, static_cast<char>('a' + i)) + "/";
    mkdir(InDir(deep).c_str(), 0777);
  }
  deep += "tief.b3d";
  ASSERT_GT(deep.size(), 300u);
  struct Case {
    std::string source;
    std::string target;
  };
  const Case cases[] = {
      {"in.b3d", long_name}, {long_name, "back.b3d"}, {"in.b3d", deep}, {deep, "from-deep.b3d"},
      {"in.b3d", " spaced name .b3d"},
  };
  for (const Case& c : cases) {
    Ended ended = Run({c.source, c.target});
    EXPECT_EQ(ended.exit_code, 0) << c.source << " -> " << c.target;
    EXPECT_EQ(ended.errors, "") << c.source << " -> " << c.target;
    EXPECT_TRUE(FileExists(InDir(c.target))) << c.target;
  }
  EXPECT_EQ(ReadFile(InDir(deep)), "vertex -1,2,3\r\n");
  // Longer than Linux takes: refused whole, never cut into another name.
  for (size_t length : {300u, 5000u}) {
    std::string too_long(length, 'z');
    Ended ended = Run({"in.b3d", too_long});
    EXPECT_EQ(ended.exit_code, 3) << length;
    EXPECT_EQ(ended.errors, "b3d-mirror: " + too_long + ": Pfad nicht gefunden (Fehler 003)\n") << length;
  }
  EXPECT_EQ(ReadFile(InDir("back.b3d")), "vertex 1,2,3\r\n");  // mirrored twice
  EXPECT_EQ(ReadFile(InDir("from-deep.b3d")), "vertex 1,2,3\r\n");
}

// The same without the dialogue: a umask without write bits still gives a
// whole target (run as nobody, for whom the bits hold).
TEST_F(CommandLineTest, ANewTargetUnderAUmaskWithoutWriteBitsIsWrittenWhole) {
  B3D_SKIP_UNLESS_NOBODY_CAN_RUN_IT();
  WriteFile(InDir("in.b3d"), "vertex 1,2,3\r\nface 1,2,3\r\n");
  Launch launch;
  launch.arguments = {"in.b3d", "out.b3d"};
  launch.as_nobody = true;
  launch.wrapper = kUmaskWithoutWriteBits;
  Ended ended = Run(launch);
  EXPECT_EQ(ended.exit_code, 0);
  EXPECT_EQ(ended.errors, "");
  EXPECT_EQ(ReadFile(InDir("out.b3d")), "vertex -1,2,3\r\nface 3,2,1\r\n");
  EXPECT_EQ(PermissionBits(InDir("out.b3d")), 0444);
}

// The README's loop, through a real shell: each target beside its source,
// and the first failure stops the loop.
TEST_F(CommandLineTest, AShellLoopMirrorsEachObjectAndStopsAtTheFirstFailure) {
  WriteFile(InDir("a_links.b3d"), "vertex 1,2,3\r\n");
  ASSERT_EQ(symlink("weg.b3d", InDir("b_links.b3d").c_str()), 0);  // leads nowhere: 2
  WriteFile(InDir("c_links.b3d"), "vertex 4,5,6\r\n");
  Launch launch;
  launch.wrapper = {"sh", "-c",
                    "for f in *_links.b3d; do \"$0\" \"$f\" \"${f%_links.b3d}_rechts.b3d\" || exit; done"};
  Ended ended = Run(launch);
  EXPECT_EQ(ended.exit_code, 2);
  EXPECT_EQ(ended.errors, "b3d-mirror: b_links.b3d: Datei nicht gefunden (Fehler 002)\n");
  EXPECT_EQ(ReadFile(InDir("a_rechts.b3d")), "vertex -1,2,3\r\n");
  EXPECT_FALSE(FileExists(InDir("b_rechts.b3d")));
  EXPECT_FALSE(FileExists(InDir("c_rechts.b3d")));
}

TEST_F(CommandLineTest, AfterTwoDashesEveryArgumentIsAName) {
  WriteFile(InDir("-in.b3d"), "vertex 1,2,3\r\n");
  Ended ended = Run({"--", "-in.b3d", "--help"});
  EXPECT_EQ(ended.exit_code, 0);
  EXPECT_EQ(ended.output, "");
  EXPECT_EQ(ReadFile(InDir("--help")), "vertex -1,2,3\r\n");
  Ended dashes_in_between = Run({"-in.b3d", "--", "out.b3d"});
  EXPECT_EQ(dashes_in_between.exit_code, 1);  // before "--", -in.b3d is an option
  EXPECT_FALSE(FileExists(InDir("out.b3d")));
}

TEST_F(CommandLineTest, EachFailureEndsWithItsNumberAndOneLine) {
  const std::string kObject = "vertex 1,2,3\r\nface 1,2,3\r\n";
  WriteFile(InDir("in.b3d"), kObject);
  mkdir(InDir("sub").c_str(), 0777);
  WriteFile(InDir("locked.b3d"), "old");
  chmod(InDir("locked.b3d").c_str(), 0444);
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  struct sockaddr_un address {};
  address.sun_family = AF_UNIX;
  std::string socket_path = InDir("socket.b3d");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    const char* line;
    const char* no_target;  // a name that must not exist afterwards
  };
  const Case cases[] = {
      {{"nosuch.b3d", "out.b3d"}, 2, "b3d-mirror: nosuch.b3d: Datei nicht gefunden (Fehler 002)\n", "out.b3d"},
      {{"nodir/in.b3d", "out.b3d"}, 3, "b3d-mirror: nodir/in.b3d: Pfad nicht gefunden (Fehler 003)\n", "out.b3d"},
      {{"in.b3d", "nodir/out.b3d"}, 3, "b3d-mirror: nodir/out.b3d: Pfad nicht gefunden (Fehler 003)\n", nullptr},
      {{"in.b3d", "in.b3d"}, 5, "b3d-mirror: in.b3d: Ziel ist die Quelle selbst (Fehler 005)\n", nullptr},
      {{"in.b3d", "./sub/../in.b3d"}, 5, "b3d-mirror: ./sub/../in.b3d: Ziel ist die Quelle selbst (Fehler 005)\n", nullptr},
      {{"in.b3d", "sub"}, 5, "b3d-mirror: sub: Zugriff verweigert (Fehler 005)\n", nullptr},
      {{"in.b3d", "locked.b3d"}, 5, "b3d-mirror: locked.b3d: Zugriff verweigert (Fehler 005)\n", nullptr},
      {{"socket.b3d", "out.b3d"}, 5, "b3d-mirror: socket.b3d: Zugriff verweigert (Fehler 005)\n", "out.b3d"},
      {{"in.b3d", "socket.b3d"}, 5, "b3d-mirror: socket.b3d: Zugriff verweigert (Fehler 005)\n", nullptr},
      {{"in.b3d", "/dev/full"}, 101, "b3d-mirror: /dev/full: Datenträger voll (Fehler 101)\n", nullptr},
      {{"", "out.b3d"}, 2, "b3d-mirror: \"\": Datei nicht gefunden (Fehler 002)\n", "out.b3d"},
      {{"in.b3d", ""}, 2, "b3d-mirror: \"\": Datei nicht gefunden (Fehler 002)\n", nullptr},
      {{"no\tsuch\x1b[2J.b3d", "out.b3d"}, 2, "b3d-mirror: no?such?[2J.b3d: Datei nicht gefunden (Fehler 002)\n", "out.b3d"},
      {{"Bäume.b3d", "out.b3d"}, 2, "b3d-mirror: Bäume.b3d: Datei nicht gefunden (Fehler 002)\n", "out.b3d"},
      // A C1 control (CSI) as UTF-8 and as a lone byte, and Latin-1: never raw on standard error.
      {{"no\xc2\x9b" "2Jsuch.b3d", "out.b3d"}, 2, "b3d-mirror: no?2Jsuch.b3d: Datei nicht gefunden (Fehler 002)\n", "out.b3d"},
      {{"no\x9b" "2J\xe4.b3d", "out.b3d"}, 2, "b3d-mirror: no?2J?.b3d: Datei nicht gefunden (Fehler 002)\n", "out.b3d"},
      // A right-to-left override, a line separator and a zero-width space: a name cannot pass for another.
      {{"no\xe2\x80\xaegpj.b3d", "out.b3d"}, 2, "b3d-mirror: no?gpj.b3d: Datei nicht gefunden (Fehler 002)\n", "out.b3d"},
      {{"no\xe2\x80\xa8\xe2\x80\x8bsuch.b3d", "out.b3d"}, 2, "b3d-mirror: no??such.b3d: Datei nicht gefunden (Fehler 002)\n", "out.b3d"},
  };
  for (const Case& c : cases) {
    Ended ended = Run(c.arguments);
    EXPECT_EQ(ended.exit_code, c.exit_code) << c.line;
    EXPECT_EQ(ended.errors, c.line);
    EXPECT_EQ(ended.output, "") << c.line;
    if (c.no_target != nullptr) {
      EXPECT_FALSE(FileExists(InDir(c.no_target))) << c.line;
    }
  }
  EXPECT_EQ(ReadFile(InDir("in.b3d")), kObject);
  EXPECT_EQ(ReadFile(InDir("locked.b3d")), "old");
  close(listener);
}

// The line names the file whose step failed, at every step that can fail.
TEST_F(CommandLineTest, AFaultAtEachStepNamesItsFile) {
  if (std::string lack = StraceCannotTrace(); !lack.empty()) B3D_LACKING(lack);
  std::string source;
  for (int i = 0; i < 30; ++i) source += "vertex 1.000,2.000,3.000\r\n";  // 780 bytes, 810 mirrored
  // A fault on the source is matched by its name (-P); one on the target at
  // the call that names it, or its temporary file, as strace -y shows it.
  struct Case {
    const char* syscall;
    const char* error;
    const char* file;
    int nth;  // on the target: the nth call of its kind that names it
    std::string text;
  };
  const std::string dir = dir_ + "/";
  const Case cases[] = {
      {"openat", "EACCES", "in.b3d", 1, "Zugriff verweigert (Fehler 005)"},
      {"openat", "EMFILE", "out.b3d", 1, "Zu viele offene Dateien (Fehler 004)"},
      {"read", "EIO", "in.b3d", 1, "Allgemeiner Fehler (Fehler 162)"},  // end test
      {"read", "EIO", "in.b3d", 2, "Allgemeiner Fehler (Fehler 162)"},  // in a line
      {"write", "ENOSPC", "out.b3d", 1, "Datenträger voll (Fehler 101)"},
      {"write", "EIO", "out.b3d", 7, "Allgemeiner Fehler (Fehler 162)"},  // at the close
      {"close", "EIO", "in.b3d", 1, "Ungültiges Handle (Fehler 006)"},
      // After the copy over it: the target holds the mirror, and the line says so.
      {"close", "EIO", "out.b3d", 1, "Fehler 006, die Spiegelung liegt in " + InDir("out.b3d")},
  };
  for (const Case& c : cases) {
    bool on_target = std::string(c.file) == "out.b3d";
    auto prepare = [&] {
      WriteFile(InDir("in.b3d"), source);
      // A second name makes the target one that is written over in place.
      unlink(InDir("second.b3d").c_str());
      WriteFile(InDir("out.b3d"), "old\r\n");
      ASSERT_EQ(link(InDir("out.b3d").c_str(), InDir("second.b3d").c_str()), 0);
    };
    prepare();
    Launch launch;
    // Full paths, so that strace matches the open and the calls on the descriptor alike.
    launch.arguments = {InDir("in.b3d"), InDir("out.b3d")};
    std::string fault = std::string("inject=") + c.syscall + ":error=" + c.error + ":when=";
    if (on_target) {
      std::string marker = std::string(c.syscall) == "write" ? dir : std::string(c.syscall) == "close" ? "/out.b3d>" : "out.b3d";
      int ordinal = OrdinalOf(launch, c.syscall, marker, c.nth);
      ASSERT_GT(ordinal, 0) << c.syscall;
      prepare();
      launch.wrapper = {"strace", "-o", "/dev/null", "-qq", "-e", "trace=" + std::string(c.syscall), "-e",
                        fault + std::to_string(ordinal)};
    } else {
      launch.wrapper = {"strace", "-o", "/dev/null", "-qq", "-e", fault + std::to_string(c.nth), "-P", InDir(c.file)};
    }
    Ended ended = Run(launch);
    std::string what = fault + " on " + c.file;
    EXPECT_EQ(ended.errors, "b3d-mirror: " + InDir(c.file) + ": " + c.text + "\n") << what;
    EXPECT_EQ(ended.output, "") << what;
    EXPECT_EQ(ReadFile(InDir("in.b3d")), source) << what;
  }
}

TEST_F(CommandLineTest, StandardHandlesFailLikeFiles) {
  WriteFile(InDir("in.b3d"), "vertex 1,2,3\r\n");
  Launch closed_input;
  closed_input.arguments = {"-", "out.b3d"};
  closed_input.input.kind = Input::kClosed;
  Ended without_input = Run(closed_input);
  EXPECT_EQ(without_input.exit_code, 6);
  EXPECT_EQ(without_input.errors, "b3d-mirror: -: Ungültiges Handle (Fehler 006)\n");

  // SIGPIPE is ignored, so a reader that has gone is a failed write.
  Launch broken;
  broken.arguments = {"in.b3d", "-"};
  broken.output_to_broken_pipe = true;
  Ended to_broken_pipe = Run(broken);
  EXPECT_EQ(to_broken_pipe.signal, 0);
  EXPECT_EQ(to_broken_pipe.exit_code, 160);
  EXPECT_EQ(to_broken_pipe.errors, "b3d-mirror: -: Schreibfehler (Fehler 160)\n");

  // The target standard output is, when it is the source's own file.
  Launch onto_itself;
  onto_itself.arguments = {"in.b3d", "-"};
  onto_itself.wrapper = {"sh", "-c", "exec \"$0\" \"$@\" >>in.b3d"};
  Ended appended = Run(onto_itself);
  EXPECT_EQ(appended.exit_code, 5);
  EXPECT_EQ(appended.errors, "b3d-mirror: -: Ziel ist die Quelle selbst (Fehler 005)\n");
  EXPECT_EQ(ReadFile(InDir("in.b3d")), "vertex 1,2,3\r\n");
}

// The old target is kept, and a new one that did not fit is not left.
TEST_F(CommandLineTest, AFileSizeLimitGives101AndLeavesNoHalfTarget) {
  std::string source;
  for (int i = 0; i < 100; ++i) source += "vertex 1.000,2.000,3.000\r\n";
  WriteFile(InDir("in.b3d"), source);
  for (bool old_target : {false, true}) {
    SCOPED_TRACE(old_target ? "an old target" : "a new target");
    if (old_target) WriteFile(InDir("out.b3d"), "old\r\n");
    Launch launch;
    launch.arguments = {"in.b3d", "out.b3d"};
    launch.file_size_limit = 1000;  // with SIGXFSZ at its default action
    Ended ended = Run(launch);
    EXPECT_EQ(ended.signal, 0);
    EXPECT_EQ(ended.exit_code, 101);
    EXPECT_EQ(ended.errors, "b3d-mirror: out.b3d: Datenträger voll (Fehler 101)\n");
    if (old_target) {
      EXPECT_EQ(ReadFile(InDir("out.b3d")), "old\r\n");
    } else {
      EXPECT_FALSE(FileExists(InDir("out.b3d")));
    }
    EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
  }
}

TEST_F(CommandLineTest, HelpVersionAndWrongCommandLines) {
  Ended help = Run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.output.rfind("Aufruf: b3d-mirror", 0), 0u);
  EXPECT_NE(help.output.find("b3d-mirror [--] QUELLE ZIEL"), std::string::npos);
  EXPECT_EQ(help.errors, "");
  Ended version = Run({"a", "--version", "b", "c"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.output, "b3d-mirror 1.0.0 (MIT-Lizenz)\n");
  EXPECT_EQ(version.errors, "");

  WriteFile(InDir("in.b3d"), "vertex 1\r\n");
  struct Case {
    std::vector<std::string> arguments;
    const char* first_line;
  };
  const Case cases[] = {
      {{"-"}, "b3d-mirror: -: als einzelner Name nicht möglich\n"},
      {{".."}, "b3d-mirror: ..: als einzelner Name nicht möglich\n"},
      {{"in.b3d", "out.b3d", "more.b3d"}, "b3d-mirror: QUELLE und ZIEL erwartet, aber 3 Namen angegeben\n"},
      {{"-v", "in.b3d", "out.b3d"}, "b3d-mirror: unbekannte Option: -v\n"},
      {{"in.b3d", "out.b3d", "--force"}, "b3d-mirror: unbekannte Option: --force\n"},
  };
  for (const Case& c : cases) {
    Ended ended = Run(c.arguments);
    EXPECT_EQ(ended.exit_code, 1) << c.first_line;
    EXPECT_EQ(ended.output, "") << c.first_line;
    EXPECT_EQ(ended.errors, c.first_line + help.output) << c.first_line;
    EXPECT_FALSE(FileExists(InDir("out.b3d"))) << c.first_line;
  }
}

TEST_F(CommandLineTest, TheTerminalIsNeverOpened) {
  if (std::string lack = StraceCannotTrace(); !lack.empty()) B3D_LACKING(lack);
  WriteFile(InDir("in.b3d"), "vertex 1,2,3\r\n");
  for (const char* target : {"out.b3d", "-", "nodir/out.b3d"}) {
    Launch launch;
    launch.arguments = {"in.b3d", target};
    launch.wrapper = {"strace", "-f", "-qq", "-e", "trace=%file", "-o", InDir("trace")};
    Ended ended = Run(launch);
    EXPECT_EQ(ended.exit_code, std::string(target) == "nodir/out.b3d" ? 3 : 0) << target;
    std::string trace = ReadFile(InDir("trace"));
    EXPECT_NE(trace.find("in.b3d"), std::string::npos) << "the trace holds the program's calls";
    EXPECT_EQ(trace.find("/dev/tty"), std::string::npos) << trace;
  }
}

// The plain build alone: the sanitizers replace the allocator.
#ifndef B3D_SANITIZED
TEST_F(CommandLineTest, NothingIsAllocatedOnTheHeap) {
  std::string object;
  for (int i = 0; object.size() < 300000; ++i) object += "vertex " + std::to_string(i) + ",2,3\r\nface 1,2,3,4\r\n";
  WriteFile(InDir("in.b3d"), object);
  for (const char* source : {"in.b3d", "nosuch.b3d"}) {
    Launch launch;
    launch.arguments = {source, "out.b3d"};
    launch.environment = {std::string("LD_PRELOAD=") + B3D_ALLOC_COUNTER,
                          "B3D_ALLOC_LOG=" + InDir("allocations.log")};
    Ended ended = Run(launch);
    EXPECT_EQ(ended.exit_code, std::string(source) == "in.b3d" ? 0 : 2) << source;
    ASSERT_TRUE(FileExists(InDir("allocations.log"))) << source;
    EXPECT_EQ(ReadFile(InDir("allocations.log")).size(), 0u) << source;
  }
}
#endif  // B3D_SANITIZED

std::string Vertices(int count, const char* x) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string("vertex ") + x + ",2.000,3.000\r\n";
  return text;
}

TEST_F(CommandLineTest, AnInterruptEndsTheRunBySignalAlsoWhileTheSourceIsAwaited) {
  struct Case {
    int signo;
    bool while_opening;  // no writer yet: the open waits
  };
  const Case cases[] = {{SIGINT, true}, {SIGINT, false}, {SIGTERM, true}, {SIGTERM, false}, {SIGHUP, false}};
  for (const Case& c : cases) {
    std::string what = std::string(strsignal(c.signo)) + (c.while_opening ? " opening" : " reading");
    unlink(InDir("pipe.b3d").c_str());
    unlink(InDir("out.b3d").c_str());
    FifoSource fifo(InDir("pipe.b3d"));
    Launch launch;
    launch.arguments = {"pipe.b3d", "out.b3d"};
    pid_t pid = Start(launch);
    if (c.while_opening) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } else {
      ASSERT_TRUE(fifo.Open()) << what;
      fifo.Write(Vertices(10, "1.000"));  // 270 bytes mirrored: two blocks go out
      EXPECT_TRUE(WaitForTemporarySize(dir_, 256)) << what;
    }
    kill(pid, c.signo);
    Ended ended = Wait(pid);
    EXPECT_EQ(ended.signal, c.signo) << what;
    EXPECT_EQ(ended.errors, "") << what;
    // The target was never whole: there is none, and no temporary file.
    EXPECT_FALSE(FileExists(InDir("out.b3d"))) << what;
    EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{}) << what;
  }
}

TEST_F(CommandLineTest, AHangupIgnoredFromTheStartStaysIgnored) {
  FifoSource fifo(InDir("pipe.b3d"));
  Launch launch;
  launch.arguments = {"pipe.b3d", "out.b3d"};
  launch.hangup_ignored = true;
  pid_t pid = Start(launch);
  ASSERT_TRUE(fifo.Open());
  fifo.Write(Vertices(10, "1.000"));
  ASSERT_TRUE(WaitForTemporarySize(dir_, 256));
  kill(pid, SIGHUP);
  fifo.Write(Vertices(5, "1.000"));
  fifo.Close();
  Ended ended = Wait(pid);
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(ended.exit_code, 0);
  EXPECT_EQ(ReadFile(InDir("out.b3d")), Vertices(15, "-1.000"));
}

}  // namespace
}  // namespace b3d::testing
