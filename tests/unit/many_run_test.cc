// The form for many objects on the platform's own file system: names
// dropped on the Windows program, each mirrored beside itself and listed,
// none ever a target. The same test runs on Linux and under Wine, so that
// both walks are tried.
#include "app/many_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "host/platform.h"

namespace b3d {
namespace {

namespace fs = std::filesystem;

// Collects the listing in memory so that a test can compare it as one string, line order included.
struct StringSink final : LineSink {
  std::string text;
  void Put(const char* bytes, int count) override { text.append(bytes, static_cast<size_t>(count)); }
  void Flush() override {}
};

// Binary mode keeps CR LF as given on Windows too. The stream is a temporary, so the file is
// flushed and closed before the function returns and a run can read it.
void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string, so a match with non-empty text also shows
// that the file exists.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Gives each test an empty directory of its own as the current one, so the tests can use bare
// relative names. The current directory belongs to the whole process and is put back afterwards.
class ManyRunTest : public ::testing::Test {
 protected:
  ManyRunTest() : before_(fs::current_path()) {
    dir_ = fs::temp_directory_path() / ("b3d-many-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "-" + std::to_string(reinterpret_cast<uintptr_t>(this) % 100000));
    // Leftovers of an earlier run under the same name would count as existing targets and change
    // the listing.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  ~ManyRunTest() override {
    // The directory must be left before it is removed, as Windows does not delete a process's
    // current directory.
    fs::current_path(before_);
    fs::remove_all(dir_);
  }

  fs::path before_;
  fs::path dir_;
};

TEST_F(ManyRunTest, EachDroppedNameIsASourceAndWhatWasMadeIsListed) {
  const std::string object = "[MeshBuilder]\r\nVertex 1,2,3\r\nFace 0,1,2\r\n";
  // Mirroring negates x and reverses the order of a face's corners: 1,2,3 becomes -1,2,3 and 0,1,2
  // becomes 2,1,0.
  const std::string mirrored = "[MeshBuilder]\r\nVertex -1,2,3\r\nFace 2,1,0\r\n";
  Write("Weiche links.b3d", object);
  Write("Signal rechts.b3d", object + "Translate 1,0,0\r\n");
  fs::create_directories("Bahnhof/tex");
  Write("Bahnhof/Mast.B3D", object);
  // The explicit length keeps the NUL as the fifth byte. With the Ctrl-Z before it, this shows
  // that a copied file is carried over whole and not ended like text.
  Write("Bahnhof/tex/bild.png", std::string("PNG\x1a\0", 5));
  Write("bild.png", "PNG");
  Write("alt.b3d", object);
  Write("alt_gespiegelt.b3d", "meins");
  std::vector<const char*> arguments = {"b3d-mirror.exe", "Weiche links.b3d", "Signal rechts.b3d",
                                        "Bahnhof", "bild.png", "alt.b3d"};
  CommandLine line = ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), host::kPlatform, true);
  ASSERT_EQ(line.request, Request::kDropped);
  StringSink sink;
  ManyRunPlaces places{sink, host::kPlatform, false};
  ManyEnd end = MirrorBeside(places, line, true);
  EXPECT_EQ(end.exit_code, 5);
  EXPECT_FALSE(end.interrupted);
  // The folder gets one line, but its contents enter the sums: Weiche, Signal and Mast.B3D make 3
  // objects, tex/bild.png is the copied file, and bild.png and alt.b3d are the 2 errors.
  EXPECT_EQ(sink.text,
            "b3d-mirror: Weiche links_gespiegelt.b3d: erstellt\n"
            "b3d-mirror: Signal rechts_gespiegelt.b3d: erstellt\n"
            "b3d-mirror: Bahnhof_gespiegelt: erstellt\n"
            "b3d-mirror: bild.png: kein Objekt (Fehler 005)\n"
            "b3d-mirror: alt_gespiegelt.b3d: gibt es schon (Fehler 005)\n"
            "b3d-mirror: 3 Objekte gespiegelt, 1 Datei kopiert, 2 Fehler\n");
  EXPECT_EQ(Read("Weiche links_gespiegelt.b3d"), mirrored);
  EXPECT_EQ(Read("Signal rechts_gespiegelt.b3d"), mirrored + "Translate -1,0,0\r\n");
  EXPECT_EQ(Read("Bahnhof_gespiegelt/Mast.B3D"), mirrored);
  EXPECT_EQ(Read("Bahnhof_gespiegelt/tex/bild.png"), std::string("PNG\x1a\0", 5));
  // No dropped name was written over.
  EXPECT_EQ(Read("Weiche links.b3d"), object);
  EXPECT_EQ(Read("Signal rechts.b3d"), object + "Translate 1,0,0\r\n");
  EXPECT_EQ(Read("alt_gespiegelt.b3d"), "meins");
  EXPECT_FALSE(fs::exists("bild_gespiegelt.png"));
}

// A run after a run in one process begins as the first did.
TEST_F(ManyRunTest, ASecondRunCarriesNothingOver) {
  Write("a.b3d", "vertex 1,2,3\r\n");
  fs::create_directories("quelle");
  Write("quelle/b.csv", "AddVertex, 1, 2, 3\r\n");
  // Each round has a new sink and its own target folder, so only state kept inside the process
  // could make them differ. A counter carried over would list 2 objects in the second round.
  for (int round = 0; round < 2; ++round) {
    StringSink sink;
    ManyRunPlaces places{sink, host::kPlatform, false};
    ManyEnd end = MirrorFolder(places, "quelle", round == 0 ? "ziel" : "ziel2");
    EXPECT_EQ(end.exit_code, 0) << round;
    EXPECT_EQ(sink.text, "b3d-mirror: 1 Objekt gespiegelt, 0 Dateien kopiert, 0 Fehler\n") << round;
  }
  EXPECT_EQ(Read("ziel2/b.csv"), "AddVertex, -1, 2, 3\r\n");
}

}  // namespace
}  // namespace b3d
