// The walk's host on the real file system: what it lists, how it goes in
// and out, what it copies and keeps, and what it refuses.
#include "host/linux/folders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "temporary_folder.h"

namespace b3d::host {
namespace {

namespace fs = std::filesystem;

// Each test gets a new fixture, and so a walk_ that no other test has used.
class Folders : public TemporaryFolderTest {
 protected:
  Folders() : TemporaryFolderTest("folders") {}
  // Runs also when an ASSERT has ended the test early in mid-walk. After WalkAll, which ends the
  // walk itself, this is a second End, so End has to bear being called twice.
  ~Folders() override { walk_.End(true); }

  // Every entry, with its path below the source and its kind, each folder
  // gone into and every file and link copied.
  std::map<std::string, EntryKind> WalkAll() {
    std::map<std::string, EntryKind> seen;
    std::string path;
    // For each folder now entered, the length of `path` before its name was added. Its size is
    // thus the depth of the walk, and it is empty in the source itself.
    std::vector<size_t> lengths;
    for (;;) {
      WalkResult next = walk_.Next();
      EXPECT_EQ(next.error, kNoError) << path;
      // Nothing found means that the current folder is done, not the whole walk. In "tex/leer" the
      // lengths are {0, 3}: the first end cuts the path back to "tex", the second to "", and the
      // third, with none left, ends the loop.
      if (!next.found) {
        if (lengths.empty()) break;
        walk_.Leave();
        path.resize(lengths.back());
        lengths.pop_back();
        continue;
      }
      size_t before = path.size();
      path += (path.empty() ? "" : "/") + std::string(next.entry.name, static_cast<size_t>(next.entry.length));
      seen[path] = next.entry.kind;
      if (next.entry.kind == EntryKind::kFolder) {
        WalkResult entered = walk_.Enter();
        // Only a folder really entered gets a length, and later its Leave. One left out or refused
        // falls through to the resize below, which takes its name off again.
        if (!entered.left_out && entered.error == kNoError) {
          lengths.push_back(before);
          continue;
        }
      } else if (next.entry.kind == EntryKind::kFile) {
        EXPECT_EQ(walk_.CopyContents().error, kNoError) << path;
      } else if (next.entry.kind == EntryKind::kLink) {
        EXPECT_EQ(walk_.CopyLink().error, kNoError) << path;
      }
      path.resize(before);
    }
    EXPECT_EQ(walk_.End(false), kNoError);
    return seen;
  }

  LinuxFolders walk_;
};

TEST_F(Folders, EveryEntryIsListedOnceAndCopiedWithItsBytesTimesAndLinks) {
  fs::create_directories(In("quelle/tex/leer"));
  // The length 8 is given because the text holds a NUL; without it the string would end after four
  // bytes.
  std::string binary("PNG\x1a\0\r\n\xff", 8);
  binary += std::string(300000, 'x');  // more than one block
  Write(In("quelle/tex/bild.png"), binary);
  Write(In("quelle/zug.cfg"), "Wagen 1\r\n");
  ASSERT_EQ(symlink("tex/bild.png", In("quelle/verweis.png").c_str()), 0);
  // The link leads nowhere, so its copy can only succeed if the link itself is copied and not
  // followed.
  ASSERT_EQ(symlink("nirgends", In("quelle/ins-leere").c_str()), 0);
  chmod(In("quelle/zug.cfg").c_str(), 0640);
  // The first time is that of access, the second that of modification, which is checked below. Its
  // 700 nanoseconds would be lost by a copy that kept whole seconds only.
  struct timespec old[2] = {{1000000000, 5}, {1200000000, 700}};
  utimensat(AT_FDCWD, In("quelle/tex/bild.png").c_str(), old, 0);
  ASSERT_EQ(walk_.Begin(In("quelle").c_str(), In("ziel").c_str()).error, kNoError);
  std::map<std::string, EntryKind> seen = WalkAll();
  std::map<std::string, EntryKind> expected = {
      {"tex", EntryKind::kFolder},           {"tex/leer", EntryKind::kFolder},
      {"tex/bild.png", EntryKind::kFile},    {"zug.cfg", EntryKind::kFile},
      {"verweis.png", EntryKind::kLink},     {"ins-leere", EntryKind::kLink},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(Read(In("ziel/tex/bild.png")), binary);
  EXPECT_EQ(Read(In("ziel/zug.cfg")), "Wagen 1\r\n");
  EXPECT_TRUE(fs::is_directory(In("ziel/tex/leer")));
  EXPECT_EQ(fs::read_symlink(In("ziel/verweis.png")), "tex/bild.png");
  EXPECT_EQ(fs::read_symlink(In("ziel/ins-leere")), "nirgends");
  struct stat copied;
  ASSERT_EQ(stat(In("ziel/tex/bild.png").c_str(), &copied), 0);
  EXPECT_EQ(copied.st_mtim.tv_sec, 1200000000);
  EXPECT_EQ(copied.st_mtim.tv_nsec, 700);
  ASSERT_EQ(stat(In("ziel/zug.cfg").c_str(), &copied), 0);
  EXPECT_EQ(copied.st_mode & 0777, 0640u & ~0u);
  // rfind with position 0 matches only at the start of a name: no entry beginning with ".b3d-" may
  // remain in the target.
  for (const auto& entry : fs::recursive_directory_iterator(In("ziel"))) {
    EXPECT_EQ(entry.path().filename().string().rfind(".b3d-", 0), std::string::npos) << entry.path();
  }
}

// The target folder inside the source is never walked into, and so not
// into itself again and again.
TEST_F(Folders, TheTargetInsideTheSourceIsLeftOut) {
  fs::create_directories(In("quelle/a"));
  Write(In("quelle/a/x.png"), "x");
  ASSERT_EQ(walk_.Begin(In("quelle").c_str(), In("quelle/ziel").c_str()).error, kNoError);
  std::map<std::string, EntryKind> seen = WalkAll();
  // The target is listed like any other folder, but Enter leaves it out, so nothing below it is
  // seen.
  EXPECT_EQ(seen.count("ziel"), 1u);
  EXPECT_EQ(seen.count("ziel/a"), 0u);
  EXPECT_EQ(Read(In("quelle/ziel/a/x.png")), "x");
  EXPECT_FALSE(fs::exists(In("quelle/ziel/ziel")));
}

TEST_F(Folders, OneFolderAsBothAndATargetThatIsNoFolderAreRefused) {
  fs::create_directories(In("quelle"));
  Write(In("datei"), "bleibt");
  struct Case {
    std::string source, target;
  };
  // The first three targets are the source folder in different spellings, so comparing the texts
  // would not find them out. With dir_ as "/tmp/x", substr(5) leaves "x", and the third goes up
  // out of the folder and back in.
  const Case cases[] = {{In("quelle"), In("quelle")},
                        {In("quelle"), In("quelle/.")},
                        {In("quelle"), In("./../") + dir_.substr(5) + "/quelle"},
                        {In("quelle"), In("datei")}};
  for (const Case& c : cases) {
    WalkResult begun = walk_.Begin(c.source.c_str(), c.target.c_str());
    EXPECT_EQ(begun.error, kAccessDenied) << c.target;
    // at_target lays the refusal to the target and not to the source.
    EXPECT_TRUE(begun.at_target) << c.target;
  }
  EXPECT_EQ(Read(In("datei")), "bleibt");
  EXPECT_EQ(walk_.Begin(In("fehlt").c_str(), In("ziel").c_str()).error, kFileNotFound);
}

// An old file takes the copy whole; a folder, or a link to one, where a
// file or folder is to go is not written through.
TEST_F(Folders, WhatStandsInTheTargetIsReplacedWholeOrRefused) {
  fs::create_directories(In("quelle/tex"));
  fs::create_directories(In("woanders"));
  Write(In("quelle/neu.png"), "neu");
  Write(In("quelle/ordner.png"), "kommt nicht");
  Write(In("quelle/tex/a.png"), "a");
  fs::create_directories(In("ziel/ordner.png"));
  // Longer than the new text on purpose: written over without being cut, the file would read "neu
  // und laenger".
  Write(In("ziel/neu.png"), "alt und laenger");
  ASSERT_EQ(symlink(In("woanders").c_str(), In("ziel/tex").c_str()), 0);
  ASSERT_EQ(walk_.Begin(In("quelle").c_str(), In("ziel").c_str()).error, kNoError);
  std::map<std::string, DosError> failed;
  // Stays at the top level: a folder entered is left at once, so no path need be kept. Failures
  // are gathered by name, since the order of the listing is not relied on.
  for (;;) {
    WalkResult next = walk_.Next();
    if (!next.found) break;
    std::string name = next.entry.name;
    WalkResult done = next.entry.kind == EntryKind::kFolder ? walk_.Enter() : walk_.CopyContents();
    if (done.error != kNoError) failed[name] = done.error;
    if (next.entry.kind == EntryKind::kFolder && done.error == kNoError) walk_.Leave();
  }
  std::map<std::string, DosError> expected = {{"ordner.png", kAccessDenied}, {"tex", kAccessDenied}};
  EXPECT_EQ(failed, expected);
  EXPECT_EQ(Read(In("ziel/neu.png")), "neu");
  // Had the link been followed, a.png could have landed here.
  EXPECT_TRUE(fs::is_empty(In("woanders")));
}

// What the progress line counts before the walk: files and links in every
// folder, not the folders; nothing is made.
TEST_F(Folders, TheFilesBelowAFolderAreCountedAndNothingIsMade) {
  fs::create_directories(In("quelle/a/b/leer"));
  Write(In("quelle/x.b3d"), "x");
  Write(In("quelle/a/y.png"), "y");
  Write(In("quelle/a/b/z.csv"), "z");
  ASSERT_EQ(symlink("x.b3d", In("quelle/verweis").c_str()), 0);
  // The four are x.b3d, a/y.png, a/b/z.csv and the link; a missing folder counts as 0.
  EXPECT_EQ(walk_.CountFiles(In("quelle").c_str()), 4u);
  EXPECT_EQ(walk_.CountFiles(In("fehlt").c_str()), 0u);
  EXPECT_FALSE(fs::exists(In("ziel")));
  // The walk after it starts from the beginning.
  ASSERT_EQ(walk_.Begin(In("quelle").c_str(), In("ziel").c_str()).error, kNoError);
  // The four counted above and the folders a, a/b and a/b/leer, which the walk lists too.
  EXPECT_EQ(WalkAll().size(), 7u);
}

TEST_F(Folders, AFolderTooDeepIsRefusedAndTheWalkGoesOn) {
  std::string deep = In("quelle");
  // With <= the loop makes one level more than kDeepestFolder, so the innermost folder is the one
  // too many.
  for (int i = 0; i <= kDeepestFolder; ++i) deep += "/t";
  fs::create_directories(deep);
  ASSERT_EQ(walk_.Begin(In("quelle").c_str(), In("ziel").c_str()).error, kNoError);
  // Counts the successful calls of Enter, so that each is matched by one Leave and the loop ends
  // back in the source.
  int depth = 0;
  DosError refused = kNoError;
  for (;;) {
    WalkResult next = walk_.Next();
    if (!next.found) {
      if (depth == 0) break;
      walk_.Leave();
      --depth;
      continue;
    }
    WalkResult entered = walk_.Enter();
    if (entered.error == kNoError) {
      ++depth;
    } else {
      // A refused folder was not entered and gets no Leave; the next call of Next goes on in the
      // folder that holds it.
      refused = entered.error;
    }
  }
  EXPECT_EQ(refused, kTooManyOpenFiles);
}

}  // namespace
}  // namespace b3d::host
