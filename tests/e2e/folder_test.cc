// Many objects at once, as a script or a person runs them: a folder into a
// folder, one name beside itself; every target checked against the single
// run of its source, the lines on standard error, the exit status, and a
// run stopped halfway.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>

#include "../b3d_reader.h"
#include "../lacking.h"
#include "command_line_run.h"

namespace b3d::testing {
namespace {

namespace fs = std::filesystem;

// Objects as route builders have them: CR LF and LF, a CSV object with its
// byte-order mark, comments, a Translate, any case in the endings.
const std::string kSignal = "; Signal\r\n[MeshBuilder]\r\nVertex 1.5,2,3\r\nVertex -0.5, 0, 2.25\r\n"
                            "Vertex 0,1,0\r\nFace 0,1,2 ; vorn\r\nTranslate 2.5,0,0\r\n";
const std::string kMast = "[MeshBuilder]\nvertex 0.2,0,0\nvertex 0.2,5,0\nvertex -0.2,5,0\nface2 0,1,2\n";
const std::string kFence = "\xEF\xBB\xBF; Zaun\r\nCreateMeshBuilder\r\nAddVertex, 1, 0, 0\r\n"
                           "AddVertex, 1, 1, 0\r\nAddVertex, 0, 1, 0\r\nAddFace, 0, 1, 2\r\n";
// Its parts: one beside it, one in another folder of the tree, one above
// the tree, and a DirectX object.
const std::string kAnimated =
    "[Object]\r\nStates = mast.b3d, ../gemeinsam/lampe.b3d, ..\\..\\aussen.b3d, birne.x\r\n";
const std::string kTexture("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\x1a\x1a", 18);

// The order of the lines is the file system's: only the set is fixed.
std::multiset<std::string> Lines(const std::string& text) {
  std::multiset<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    lines.insert(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

class FolderTest : public CommandLineTest {
 protected:
  // A train's folder: objects of both formats in any case, an animated
  // file with its parts, textures, a sound, a configuration, a link, an
  // empty folder.
  void MakeTree(const std::string& root) {
    fs::create_directories(InDir(root + "/Signale/tex"));
    fs::create_directories(InDir(root + "/leer"));
    WriteFile(InDir(root + "/Signale/signal.b3d"), kSignal);
    WriteFile(InDir(root + "/Signale/MAST.B3D"), kMast);
    WriteFile(InDir(root + "/Signale/mast.b3d"), kMast + "Translate 1,0,0\n");
    WriteFile(InDir(root + "/Zaun.CSV"), kFence);
    WriteFile(InDir(root + "/Signale/signal.animated"), kAnimated);
    WriteFile(InDir(root + "/Signale/tex/rot.png"), kTexture);
    WriteFile(InDir(root + "/pfiff.wav"), std::string("RIFF\0\0\0\0WAVE", 12));
    WriteFile(InDir(root + "/train.cfg"), "; Zug\r\n");
    WriteFile(InDir(root + "/leer.b3d"), "");
    ASSERT_EQ(symlink("Signale/tex/rot.png", InDir(root + "/verweis.png").c_str()), 0);
    struct timespec old[2] = {{1000000000, 0}, {1100000000, 0}};
    utimensat(AT_FDCWD, InDir(root + "/Signale/tex/rot.png").c_str(), old, 0);
  }

  // What the single run gives for each object, and each other file as it is.
  std::map<std::string, std::string> Expected(const std::string& root) {
    std::map<std::string, std::string> expected;
    for (const auto& entry : fs::recursive_directory_iterator(InDir(root))) {
      if (!entry.is_regular_file() || entry.is_symlink()) continue;
      std::string relative = fs::relative(entry.path(), InDir(root)).string();
      std::string ending = entry.path().extension().string();
      for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (ending == ".b3d" || ending == ".csv" || ending == ".animated") {
        std::string single = InDir("einzeln" + ending);
        Ended ended = Run({root + "/" + relative, "einzeln" + ending});
        EXPECT_EQ(ended.exit_code, 0) << relative;
        expected[relative] = ReadFile(single);
        unlink(single.c_str());
      } else {
        expected[relative] = ReadFile(entry.path());
      }
    }
    return expected;
  }

  std::map<std::string, std::string> Found(const std::string& root) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(InDir(root))) {
      if (!entry.is_regular_file() || entry.is_symlink()) continue;
      found[fs::relative(entry.path(), InDir(root)).string()] = ReadFile(entry.path());
    }
    return found;
  }
};

TEST_F(FolderTest, EveryFileOfATreeComesOutAsItsSingleRunOrAsItWas) {
  MakeTree("Zug");
  std::map<std::string, std::string> expected = Expected("Zug");
  Ended ended = Run({"Zug", "Zug-links"});
  EXPECT_EQ(ended.exit_code, 0);
  // The empty file holds no mesh: copied, as a single run copies it, and
  // said so. The animated file is mirrored with the objects it names, and
  // nothing is said of them.
  std::multiset<std::string> lines = {
      "b3d-mirror: Zug/leer.b3d: kein b3d- oder CSV-Objekt, nichts gespiegelt",
      "b3d-mirror: ..\\..\\aussen.b3d: nicht gespiegelt, liegt außerhalb des Ordners",
      "b3d-mirror: birne.x: X-Objekte werden nicht gespiegelt",
      "b3d-mirror: 5 Objekte gespiegelt, 5 Dateien kopiert, 0 Fehler"};
  EXPECT_EQ(Lines(ended.errors), lines) << ended.errors;
  ASSERT_NE(ended.errors.rfind("b3d-mirror: 5"), std::string::npos);
  EXPECT_EQ(ended.errors.substr(ended.errors.rfind("b3d-mirror: 5")), "b3d-mirror: 5 Objekte gespiegelt, 5 Dateien kopiert, 0 Fehler\n");
  EXPECT_EQ(Found("Zug-links"), expected);
  EXPECT_TRUE(IsMirrorImage(kSignal, ReadFile(InDir("Zug-links/Signale/signal.b3d")), Spelling::kB3d));
  EXPECT_TRUE(IsMirrorImage(kFence, ReadFile(InDir("Zug-links/Zaun.CSV")), Spelling::kCsv));
  EXPECT_TRUE(fs::is_directory(InDir("Zug-links/leer")));
  EXPECT_EQ(fs::read_symlink(InDir("Zug-links/verweis.png")), "Signale/tex/rot.png");
  struct stat copied;
  ASSERT_EQ(stat(InDir("Zug-links/Signale/tex/rot.png").c_str(), &copied), 0);
  EXPECT_EQ(copied.st_mtim.tv_sec, 1100000000);
  // The source is as it was, and nothing hidden is left behind.
  EXPECT_EQ(ReadFile(InDir("Zug/Signale/signal.b3d")), kSignal);
  for (const auto& entry : fs::recursive_directory_iterator(InDir("Zug-links"))) {
    EXPECT_NE(entry.path().filename().string().rfind(".b3d-", 0), 0u) << entry.path();
  }
}

// A file that cannot be read fails alone: the walk goes on, the summary
// counts it, and its number is the exit status.
TEST_F(FolderTest, AFailureStopsOnlyItsFile) {
  MakeTree("Zug");
  WriteFile(InDir("Zug/Signale/geheim.b3d"), kSignal);
  chmod(InDir("Zug/Signale/geheim.b3d").c_str(), 0);
  WriteFile(InDir("Zug/geheim.png"), kTexture);
  chmod(InDir("Zug/geheim.png").c_str(), 0);
  chmod(dir_.c_str(), 0777);
  Launch launch;
  launch.arguments = {"Zug", "Zug-links"};
  if (geteuid() == 0) launch.wrapper = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  Ended ended = Run(launch);
  EXPECT_EQ(ended.exit_code, 5);
  std::multiset<std::string> expected = {
      "b3d-mirror: Zug/leer.b3d: kein b3d- oder CSV-Objekt, nichts gespiegelt",
      "b3d-mirror: ..\\..\\aussen.b3d: nicht gespiegelt, liegt außerhalb des Ordners",
      "b3d-mirror: birne.x: X-Objekte werden nicht gespiegelt",
      "b3d-mirror: Zug/Signale/geheim.b3d: Zugriff verweigert (Fehler 005)",
      "b3d-mirror: Zug/geheim.png: Zugriff verweigert (Fehler 005)",
      "b3d-mirror: 5 Objekte gespiegelt, 5 Dateien kopiert, 2 Fehler"};
  EXPECT_EQ(Lines(ended.errors), expected) << ended.errors;
  EXPECT_FALSE(FileExists(InDir("Zug-links/Signale/geheim.b3d")));
  EXPECT_TRUE(FileExists(InDir("Zug-links/Signale/signal.b3d")));
}

TEST_F(FolderTest, ATargetInsideTheSourceIsLeftOutOfTheWalk) {
  MakeTree("Zug");
  std::map<std::string, std::string> expected = Expected("Zug");
  Ended ended = Run({"Zug", "Zug/gespiegelt"});
  EXPECT_EQ(ended.exit_code, 0) << ended.errors;
  EXPECT_EQ(Found("Zug/gespiegelt"), expected);
  EXPECT_FALSE(fs::exists(InDir("Zug/gespiegelt/gespiegelt")));
  // Again, with the first mirror now inside: it is left out once more.
  ended = Run({"Zug", "Zug/gespiegelt"});
  EXPECT_EQ(ended.exit_code, 0) << ended.errors;
  EXPECT_EQ(Found("Zug/gespiegelt"), expected);
}

TEST_F(FolderTest, TheSameFolderTwiceIsRefused) {
  MakeTree("Zug");
  std::map<std::string, std::string> before = Found("Zug");
  for (const std::string target : {"Zug", "Zug/", "./Zug/Signale/.."}) {
    Ended ended = Run({"Zug", target});
    EXPECT_EQ(ended.exit_code, 5) << target;
    EXPECT_EQ(ended.errors, "b3d-mirror: " + target + ": Zugriff verweigert (Fehler 005)\n"
                            "b3d-mirror: 0 Objekte gespiegelt, 0 Dateien kopiert, 1 Fehler\n");
  }
  EXPECT_EQ(Found("Zug"), before);
}

// An existing target file takes the new one whole; a folder where a file
// is to go is refused, and the rest goes on.
TEST_F(FolderTest, WhatTheTargetFolderHoldsIsReplacedWhole) {
  MakeTree("Zug");
  std::map<std::string, std::string> expected = Expected("Zug");
  fs::create_directories(InDir("Ziel/Signale/MAST.B3D"));
  WriteFile(InDir("Ziel/Signale/signal.b3d"), std::string(100000, 'x'));
  WriteFile(InDir("Ziel/train.cfg"), "alt, und viel laenger als die Quelle\r\n");
  WriteFile(InDir("Ziel/eigenes.txt"), "bleibt");
  Ended ended = Run({"Zug", "Ziel"});
  EXPECT_EQ(ended.exit_code, 5);
  EXPECT_NE(ended.errors.find("b3d-mirror: Ziel/Signale/MAST.B3D: Zugriff verweigert (Fehler 005)\n"),
            std::string::npos)
      << ended.errors;
  EXPECT_EQ(ReadFile(InDir("Ziel/Signale/signal.b3d")), expected["Signale/signal.b3d"]);
  EXPECT_EQ(ReadFile(InDir("Ziel/train.cfg")), "; Zug\r\n");
  EXPECT_EQ(ReadFile(InDir("Ziel/eigenes.txt")), "bleibt");
  EXPECT_TRUE(fs::is_directory(InDir("Ziel/Signale/MAST.B3D")));
}

// Links the target folder holds where the source has files: the walk
// writes nothing through them, to files outside the target folder. A copy
// replaces the link with a file of the source's permissions; an object's
// mirror, which would be written through its name, is refused.
TEST_F(FolderTest, NothingIsWrittenThroughALinkInTheTargetFolder) {
  fs::create_directories(InDir("Quelle"));
  fs::create_directories(InDir("Ziel"));
  fs::create_directories(InDir("woanders"));
  WriteFile(InDir("Quelle/signal.b3d"), kSignal);
  WriteFile(InDir("Quelle/liesmich.txt"), "neu\r\n");
  chmod(InDir("Quelle/liesmich.txt").c_str(), 0640);
  WriteFile(InDir("woanders/signal.b3d"), "fremd");
  WriteFile(InDir("woanders/liesmich.txt"), "fremd");
  ASSERT_EQ(symlink("../woanders/signal.b3d", InDir("Ziel/signal.b3d").c_str()), 0);
  ASSERT_EQ(symlink("../woanders/liesmich.txt", InDir("Ziel/liesmich.txt").c_str()), 0);
  Ended ended = Run({"Quelle", "Ziel"});
  EXPECT_EQ(ended.exit_code, 5);
  std::multiset<std::string> expected = {"b3d-mirror: Ziel/signal.b3d: Zugriff verweigert (Fehler 005)",
                                         "b3d-mirror: 0 Objekte gespiegelt, 1 Datei kopiert, 1 Fehler"};
  EXPECT_EQ(Lines(ended.errors), expected) << ended.errors;
  EXPECT_EQ(ReadFile(InDir("woanders/signal.b3d")), "fremd");
  EXPECT_EQ(ReadFile(InDir("woanders/liesmich.txt")), "fremd");
  EXPECT_TRUE(fs::is_symlink(InDir("Ziel/signal.b3d")));
  struct stat copy;
  ASSERT_EQ(lstat(InDir("Ziel/liesmich.txt").c_str(), &copy), 0);
  EXPECT_TRUE(S_ISREG(copy.st_mode));
  EXPECT_EQ(copy.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFile(InDir("Ziel/liesmich.txt")), "neu\r\n");
}

TEST_F(FolderTest, OneNameIsMirroredBesideItselfAndNeverOverAnything) {
  MakeTree("Bahnhof");
  WriteFile(InDir("signal.b3d"), kSignal);
  WriteFile(InDir("bild.png"), kTexture);
  ASSERT_EQ(Run({"signal.b3d", "erwartet.b3d"}).exit_code, 0);
  std::map<std::string, std::string> expected = Expected("Bahnhof");

  Ended ended = Run({"signal.b3d"});
  EXPECT_EQ(ended.exit_code, 0);
  EXPECT_EQ(ended.errors, "");
  EXPECT_EQ(ReadFile(InDir("signal_gespiegelt.b3d")), ReadFile(InDir("erwartet.b3d")));
  ended = Run({"Bahnhof/"});
  EXPECT_EQ(ended.exit_code, 0);
  EXPECT_EQ(Found("Bahnhof_gespiegelt"), expected);
  EXPECT_EQ(Lines(ended.errors).count("b3d-mirror: 5 Objekte gespiegelt, 5 Dateien kopiert, 0 Fehler"), 1u);

  // An animated file alone: its parts stay as they were, which is said.
  ended = Run({"Bahnhof/Signale/signal.animated"});
  EXPECT_EQ(ended.exit_code, 0);
  EXPECT_EQ(ended.errors,
            "b3d-mirror: Bahnhof/Signale/signal.animated: die Objekte, die es nennt, werden nicht mitgespiegelt\n");
  EXPECT_EQ(ReadFile(InDir("Bahnhof/Signale/signal_gespiegelt.animated")),
            expected["Signale/signal.animated"]);

  // The twin that exists now is never replaced; a texture is never taken.
  WriteFile(InDir("signal_gespiegelt.b3d"), "meins");
  struct Case {
    std::string name;
    int exit_code;
    std::string errors;
  };
  const Case cases[] = {
      {"signal.b3d", 5, "b3d-mirror: signal_gespiegelt.b3d: gibt es schon (Fehler 005)\n"},
      {"Bahnhof", 5,
       "b3d-mirror: Bahnhof_gespiegelt: gibt es schon (Fehler 005)\n"
       "b3d-mirror: 0 Objekte gespiegelt, 0 Dateien kopiert, 1 Fehler\n"},
      {"bild.png", 5, "b3d-mirror: bild.png: kein Objekt (Fehler 005)\n"},
      {"fehlt.b3d", 2, "b3d-mirror: fehlt.b3d: Datei nicht gefunden (Fehler 002)\n"},
  };
  for (const Case& c : cases) {
    ended = Run({c.name});
    EXPECT_EQ(ended.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(ended.errors, c.errors) << c.name;
  }
  EXPECT_EQ(ReadFile(InDir("signal_gespiegelt.b3d")), "meins");
  EXPECT_FALSE(FileExists(InDir("bild_gespiegelt.png")));
  EXPECT_FALSE(FileExists(InDir("fehlt_gespiegelt.b3d")));
  for (const char* refused : {".", "..", "-", "Bahnhof/.."}) {
    ended = Run({refused});
    EXPECT_EQ(ended.exit_code, 1) << refused;
    EXPECT_EQ(ended.errors.substr(0, ended.errors.find('\n')),
              std::string("b3d-mirror: ") + refused + ": als einzelner Name nicht möglich");
  }
}

// SIGTERM in the middle of a tree: the process ends by it at once, the
// summary says how far the walk came, and every target file there is is
// whole: the mirror of its source, or the copy.
TEST_F(FolderTest, ATerminationHalfwayLeavesEveryTargetFileWhole) {
  std::string object;
  for (int i = 0; object.size() < 400000; ++i) object += "Vertex " + std::to_string(i) + ".5,1,2\r\nFace 0,1,2,3\r\n";
  fs::create_directories(InDir("gross/a"));
  for (int i = 0; i < 60; ++i) {
    WriteFile(InDir("gross/a/o" + std::to_string(i) + ".b3d"), object);
    WriteFile(InDir("gross/t" + std::to_string(i) + ".png"), std::string(200000, static_cast<char>(i)));
  }
  WriteFile(InDir("one.b3d"), object);
  ASSERT_EQ(Run({"one.b3d", "one-mirrored.b3d"}).exit_code, 0);
  const std::string mirrored = ReadFile(InDir("one-mirrored.b3d"));
  Launch launch;
  launch.arguments = {"gross", "ziel"};
  pid_t pid = Start(launch);
  for (int i = 0; i < 2000; ++i) {
    int made = 0;
    if (fs::exists(InDir("ziel/a"))) {
      for ([[maybe_unused]] const auto& entry : fs::directory_iterator(InDir("ziel/a"))) ++made;
    }
    if (made >= 5) break;
    usleep(2000);
  }
  kill(pid, SIGTERM);
  Ended ended = Wait(pid);
  EXPECT_EQ(ended.signal, SIGTERM);
  EXPECT_EQ(ended.errors.rfind("b3d-mirror: abgebrochen, ", 0), 0u) << ended.errors;
  int whole = 0;
  for (const auto& entry : fs::recursive_directory_iterator(InDir("ziel"))) {
    std::string name = entry.path().filename().string();
    EXPECT_NE(name.rfind(".b3d-", 0), 0u) << "left behind: " << entry.path();
    if (!entry.is_regular_file()) continue;
    if (entry.path().extension() == ".b3d") {
      EXPECT_EQ(ReadFile(entry.path()), mirrored) << entry.path();
    } else {
      EXPECT_EQ(ReadFile(entry.path()), ReadFile(InDir("gross/" + name))) << entry.path();
    }
    ++whole;
  }
  EXPECT_GE(whole, 5);
  EXPECT_LT(whole, 120) << "the walk did not stop";
}

// However many files, and whatever each one meets. Not in the sanitizers'
// build, whose allocator the counter cannot stand in for.
#ifndef B3D_SANITIZED
TEST_F(FolderTest, NothingIsAllocatedOnTheHeap) {
  MakeTree("Zug");
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
  };
  // A new tree, the same again over it, one name, its twin there, a file.
  const Case cases[] = {{{"Zug", "Ziel"}, 0}, {{"Zug", "Ziel"}, 0}, {{"Zug"}, 0}, {{"Zug"}, 5},
                        {{"Zug/Signale/signal.b3d"}, 0}};
  for (const Case& c : cases) {
    Launch launch;
    launch.arguments = c.arguments;
    launch.environment = {std::string("LD_PRELOAD=") + B3D_ALLOC_COUNTER,
                          "B3D_ALLOC_LOG=" + InDir("allocations.log")};
    Ended ended = Run(launch);
    EXPECT_EQ(ended.exit_code, c.exit_code) << ended.errors;
    ASSERT_TRUE(FileExists(InDir("allocations.log")));
    EXPECT_EQ(ReadFile(InDir("allocations.log")).size(), 0u) << c.arguments[0];
  }
}
#endif  // B3D_SANITIZED

// Where a person watches (standard error a terminal) and the walk takes
// longer than half a second: a line of the files done, of all, and the one
// under way, gone at the end. Each listing of a folder is slowed down here.
TEST_F(FolderTest, AProgressLineShowsOnATerminalAndIsClearedAtTheEnd) {
  if (std::string lack = StraceCannotInject(); !lack.empty()) B3D_LACKING(lack);
  for (const char* part : {"a", "b", "c"}) {
    fs::create_directories(InDir(std::string("quelle/") + part));
    WriteFile(InDir(std::string("quelle/") + part + "/bild.png"), kTexture);
  }
  SessionOptions options = Options();
  // Standard error on the terminal, as a shell starts the program.
  options.output = Redirect::Terminal();
  options.wrapper = {"sh", "-c", "exec \"$@\" 2>&1", "sh", "strace", "-f", "-qq", "-o", "/dev/null",
                     "-e", "trace=getdents64", "-e", "inject=getdents64:delay_exit=150000"};
  options.arguments = {"quelle", "ziel"};
  PtySession session(kProgram, options);
  EXPECT_TRUE(session.WaitForText("/3 quelle/")) << session.ScreenText();
  EXPECT_EQ(session.Finish(), 0);
  session.Settle(0.2);
  EXPECT_EQ(session.ScreenText().find("/3 quelle"), std::string::npos) << session.ScreenText();
  EXPECT_NE(session.ScreenText().find("b3d-mirror: 0 Objekte gespiegelt, 3 Dateien kopiert, 0 Fehler"),
            std::string::npos)
      << session.ScreenText();
  // Without a terminal, and quickly done: no progress line at all.
  Ended ended = Run({"quelle", "ziel2"});
  EXPECT_EQ(ended.errors, "b3d-mirror: 0 Objekte gespiegelt, 3 Dateien kopiert, 0 Fehler\n");
}

// In a window narrower than 80 columns the line still fits it: each one
// is drawn over the last, none is left on a row of its own.
TEST_F(FolderTest, TheProgressLineFitsANarrowWindow) {
  if (std::string lack = StraceCannotInject(); !lack.empty()) B3D_LACKING(lack);
  const std::string folder = "quelle/ein_Ordner_mit_einem_recht_langen_Namen";
  for (const char* part : {"a", "b", "c", "d"}) {
    fs::create_directories(InDir(folder + "/" + part));
    WriteFile(InDir(folder + "/" + part + "/eine Textur mit langem Namen.png"), kTexture);
  }
  SessionOptions options = Options();
  options.columns = 40;
  options.output = Redirect::Terminal();
  options.wrapper = {"sh", "-c", "exec \"$@\" 2>&1", "sh", "strace", "-f", "-qq", "-o", "/dev/null",
                     "-e", "trace=getdents64", "-e", "inject=getdents64:delay_exit=150000"};
  options.arguments = {"quelle", "ziel"};
  PtySession session(kProgram, options);
  auto rows_with_progress = [&] {
    std::string screen = session.ScreenText();
    int rows = 0;
    for (size_t at = screen.find("/4 "); at != std::string::npos; at = screen.find("/4 ", at + 1)) ++rows;
    return rows;
  };
  EXPECT_TRUE(session.WaitForText("2/4 ")) << session.ScreenText();
  EXPECT_TRUE(session.WaitForText("3/4 ")) << session.ScreenText();
  EXPECT_EQ(rows_with_progress(), 1) << session.ScreenText();
  EXPECT_EQ(session.Finish(), 0);
  session.Settle(0.2);
  EXPECT_EQ(rows_with_progress(), 0) << session.ScreenText();
}

}  // namespace
}  // namespace b3d::testing
