/*
 * Tests the rules for names of files and folders: which ending marks an object, how much of an
 * argument is taken as one name, what the mirrored twin is called, and where a part named by an
 * animated file lies. The functions work on text with an explicit length. Where Linux and Windows
 * differ, the platform is an argument, so both sets of rules are tested on either system.
 */
#include "app/object_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace b3d {
namespace {

using host::PlatformKind;

int Length(const char* text) { return static_cast<int>(std::strlen(text)); }

// The ending is that of the last path component, so "dir.b3d/bild.png" is no object. It needs its
// dot, but nothing in front of it: ".b3d" counts, "signalb3d" does not.
TEST(ObjectNames, ObjectsAreKnownByTheirEndingInAnyCase) {
  struct Case {
    const char* name;
    NameEnding ending;
  };
  const Case cases[] = {
      {"signal.b3d", NameEnding::kB3d},
      {"SIGNAL.B3D", NameEnding::kB3d},
      {"Mast rot.B3d", NameEnding::kB3d},
      {"zaun.csv", NameEnding::kCsv},
      {"zaun.CSV", NameEnding::kCsv},
      {"tuer.animated", NameEnding::kAnimated},
      {"Tuer.ANIMATED", NameEnding::kAnimated},
      {"dir.b3d/bild.png", NameEnding::kOther},
      {"bild.png", NameEnding::kOther},
      {"signal.b3d.bak", NameEnding::kOther},
      {"b3d", NameEnding::kOther},
      {"signalb3d", NameEnding::kOther},
      {"zug.cfg", NameEnding::kOther},
      {"", NameEnding::kOther},
      {".b3d", NameEnding::kB3d},
  };
  for (const Case& c : cases) EXPECT_EQ(EndingOf(c.name, Length(c.name)), c.ending) << c.name;
  EXPECT_TRUE(IsDirectXName("wagen.X", 7));
  EXPECT_FALSE(IsDirectXName("wagen.xx", 8));
}

// Lengths are in bytes, so the "ü" counts as two. On Windows a quoted argument ending in a
// backslash arrives with the closing quote still attached, because the backslash escapes it;
// "Bahnhof Süd\"" therefore goes from 14 to 12, losing both. A drive alone names no entry there,
// while on Linux "C:" is an ordinary name.
TEST(ObjectNames, OneNameDropsItsTrailingSeparatorsAndRefusesWhatNamesNoEntry) {
  struct Case {
    const char* name;
    int on_linux;  // the length taken; 0 refused
    int on_windows;
  };
  const Case cases[] = {
      {"signal.b3d", 10, 10},
      {"Bahnhof/", 7, 7},
      {"Bahnhof//", 7, 7},
      {"Bahnhof\\", 8, 7},  // a backslash is part of a name on Linux
      {"a/b/Bahnhof", 11, 11},
      {"-", 0, 0},
      {".", 0, 0},
      {"..", 0, 0},
      {"./", 0, 0},
      {"a/..", 0, 0},
      {"a\\..", 4, 0},
      {"/", 0, 0},
      {"", 0, 0},
      {"C:\\", 3, 0},
      {"C:", 2, 0},
      {"C:\\Bahnhof", 10, 10},
      {"C:\\Bahnhof\"", 11, 10},
      {"Bahnhof Süd\\\"", 14, 12},
      {"...", 3, 3},
      {"-x", 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OneNameLength(c.name, Length(c.name), PlatformKind::kLinux), c.on_linux) << c.name;
    EXPECT_EQ(OneNameLength(c.name, Length(c.name), PlatformKind::kWindows), c.on_windows) << c.name;
  }
}

// The suffix goes before the last dot of the last component, except for a folder, whose dot is no
// ending: "Zug.v2" becomes "Zug.v2_gespiegelt". With "a.b\c" the platform decides: on Windows "c"
// has no ending, on Linux the whole text is one name split at its dot.
TEST(ObjectNames, TheTwinStandsBesideItsSource) {
  struct Case {
    const char* name;
    bool folder;
    PlatformKind platform;
    const char* twin;
  };
  const Case cases[] = {
      {"signal.b3d", false, PlatformKind::kLinux, "signal_gespiegelt.b3d"},
      {"SIGNAL.B3D", false, PlatformKind::kLinux, "SIGNAL_gespiegelt.B3D"},
      {"a.b/signal.b3d", false, PlatformKind::kLinux, "a.b/signal_gespiegelt.b3d"},
      {"mast.rot.csv", false, PlatformKind::kLinux, "mast.rot_gespiegelt.csv"},
      {"Bahnhof", true, PlatformKind::kLinux, "Bahnhof_gespiegelt"},
      {"Zug.v2", true, PlatformKind::kLinux, "Zug.v2_gespiegelt"},
      {"../Bahnhof", true, PlatformKind::kLinux, "../Bahnhof_gespiegelt"},
      {"C:\\Strecke.1\\Weiche links.b3d", false, PlatformKind::kWindows,
       "C:\\Strecke.1\\Weiche links_gespiegelt.b3d"},
      {"a.b\\c", false, PlatformKind::kWindows, "a.b\\c_gespiegelt"},
      {"a.b\\c", false, PlatformKind::kLinux, "a_gespiegelt.b\\c"},
      {".b3d", false, PlatformKind::kLinux, "_gespiegelt.b3d"},
  };
  for (const Case& c : cases) {
    char out[64];
    int length = TwinName(c.name, Length(c.name), c.folder, c.platform, out, sizeof out);
    // A failure is -1, which as a size would be enormous; it becomes an empty text and fails the
    // comparison instead.
    EXPECT_EQ(std::string(out, static_cast<size_t>(length > 0 ? length : 0)), c.twin) << c.name;
  }
}

TEST(ObjectNames, ATwinThatDoesNotFitIsNotMade) {
  char out[22];
  // "signal_gespiegelt.b3d" is 21 bytes and its NUL.
  EXPECT_EQ(TwinName("signal.b3d", 10, false, PlatformKind::kLinux, out, 22), 21);
  // 6 bytes of stem, 11 of suffix and 4 of ending fill all 21, leaving no room for the NUL, so the
  // result is -1 and not a shortened name.
  EXPECT_EQ(TwinName("signal.b3d", 10, false, PlatformKind::kLinux, out, 21), -1);
}

// The depth says how many folders a part may climb and still be in the tree. From depth 1,
// "a/../../lampe.b3d" goes 2, 1, 0 and stays inside; one more ".." leaves it. Absolute paths are
// outside at whatever depth, both slashes separate, and the DirectX ending goes first:
// "../birne.X" at depth 0 is kDirectX, not kOutside.
TEST(ObjectNames, AnAnimatedFilesPartIsInTheTreeOutsideItOrDirectX) {
  struct Case {
    const char* part;
    int depth;  // of the animated file below the source folder
    PartPlace place;
  };
  const Case cases[] = {
      {"mast.b3d", 0, PartPlace::kInTree},
      {"teile\\tuer.csv", 0, PartPlace::kInTree},
      {"../gemeinsam/lampe.b3d", 1, PartPlace::kInTree},
      {"..\\gemeinsam\\lampe.b3d", 1, PartPlace::kInTree},
      {"../gemeinsam/lampe.b3d", 0, PartPlace::kOutside},
      {"../../lampe.b3d", 1, PartPlace::kOutside},
      {"a/../../lampe.b3d", 1, PartPlace::kInTree},
      {"a/../../../lampe.b3d", 1, PartPlace::kOutside},
      {"./mast.b3d", 0, PartPlace::kInTree},
      {"/usr/share/mast.b3d", 3, PartPlace::kOutside},
      {"C:\\Strecke\\mast.b3d", 3, PartPlace::kOutside},
      {"birne.x", 0, PartPlace::kDirectX},
      {"../birne.X", 0, PartPlace::kDirectX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceOfPart(c.part, Length(c.part), c.depth), c.place) << c.part << " at " << c.depth;
  }
}

}  // namespace
}  // namespace b3d
