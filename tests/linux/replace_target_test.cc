// The temporary file that takes a target's place, on the real file system:
// where it is made, what it keeps of the old target, when the target is
// written in place instead, and that every way out but the end removes it.
#include "host/linux/replace_target.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/xattr.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../lacking.h"
#include "temporary_folder.h"

namespace b3d::host {
namespace {

namespace fs = std::filesystem;

// A target's replacement begun with no file to keep.
IoResult Begin(const std::string& path) { return BeginReplacement(path.c_str(), FileIdentity{}); }

// Begun, and written over in place at the close rather than renamed.
bool InPlace(const std::string& path) {
  IoResult begun = Begin(path);
  bool in_place = begun.error == kNoError && IsReplacement(begun.value) && ReplacesInPlace();
  AbandonReplacement();
  return in_place;
}

class ReplaceTarget : public TemporaryFolderTest {
 protected:
  ReplaceTarget() : TemporaryFolderTest("replace") {}
  ~ReplaceTarget() override {
    AbandonReplacement();
    fs::permissions(dir_, fs::perms::all);  // a test may have taken them away
  }

  static struct stat Status(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
  }
  // The hidden names of the temporary files in `folder`.
  static std::vector<std::string> Temporary(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      std::string name = entry.path().filename().string();
      if (name.rfind(".b3d-", 0) == 0) names.push_back(name);
    }
    return names;
  }
  static void Put(int fd, const std::string& bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
};

TEST_F(ReplaceTarget, ANewTargetAppearsWholeOnlyAtTheEnd) {
  int fd = Begin(In("out.b3d")).value;
  ASSERT_GE(fd, 3);
  EXPECT_TRUE(IsReplacement(fd));
  EXPECT_FALSE(ReplacesInPlace());
  EXPECT_TRUE(Temporary(dir_).empty());  // no name until the whole target is there
  EXPECT_FALSE(fs::exists(In("out.b3d")));
  Put(fd, "vertex -1,2,3\r\n");
  EXPECT_EQ(CompleteReplacement(), 0);
  EXPECT_FALSE(IsReplacement(fd));
  EXPECT_EQ(Read(In("out.b3d")), "vertex -1,2,3\r\n");
  EXPECT_TRUE(Temporary(dir_).empty());
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(Status(In("out.b3d")).st_mode & 07777, 0666 & ~mask);
  EXPECT_EQ(ReplacementLeftBehind().path, nullptr);
}

// A new target whose name another run took meanwhile is renamed over it,
// as the later whole mirror.
TEST_F(ReplaceTarget, ANewTargetWhoseNameWasTakenMeanwhileIsRenamedOverIt) {
  int fd = Begin(In("out.b3d")).value;
  ASSERT_GE(fd, 3);
  Put(fd, "mine");
  Write(In("out.b3d"), "another run's");
  ASSERT_EQ(CompleteReplacement(), 0);
  EXPECT_EQ(Read(In("out.b3d")), "mine");
  EXPECT_TRUE(Temporary(dir_).empty());
}

TEST_F(ReplaceTarget, AnAbandonedTargetLeavesTheOldOneAndNoTemporaryFile) {
  Write(In("out.b3d"), "old");
  int fd = Begin(In("out.b3d")).value;
  ASSERT_GE(fd, 3);
  Put(fd, "half a targ");
  AbandonReplacement();
  EXPECT_EQ(Read(In("out.b3d")), "old");
  EXPECT_TRUE(Temporary(dir_).empty());
  EXPECT_FALSE(IsReplacement(fd));
}

TEST_F(ReplaceTarget, TheReplacementKeepsModeOwnerGroupAndAttributes) {
  Write(In("out.b3d"), "old");
  chmod(In("out.b3d").c_str(), 0640);
  bool other_owner = geteuid() == 0 && chown(In("out.b3d").c_str(), 65534, 65534) == 0;
  bool attributes = setxattr(In("out.b3d").c_str(), "user.comment", "keepme", 6, 0) == 0;
  struct stat old = Status(In("out.b3d"));
  int fd = Begin(In("out.b3d")).value;
  ASSERT_GE(fd, 3);
  EXPECT_FALSE(ReplacesInPlace());
  Put(fd, "new");
  ASSERT_EQ(CompleteReplacement(), 0);
  struct stat now = Status(In("out.b3d"));
  EXPECT_EQ(Read(In("out.b3d")), "new");
  EXPECT_NE(now.st_ino, old.st_ino);
  EXPECT_EQ(now.st_mode & 07777, 0640u);
  EXPECT_EQ(now.st_uid, old.st_uid);
  EXPECT_EQ(now.st_gid, old.st_gid);
  EXPECT_EQ(ReplacementAttributeNotKept(0), nullptr);
  if (attributes) {
    char value[16] = {};
    EXPECT_EQ(getxattr(In("out.b3d").c_str(), "user.comment", value, sizeof value), 6);
    EXPECT_STREQ(value, "keepme");
  }
  if (!other_owner) B3D_LACKING("root, to give the old file another owner");
  if (!attributes) B3D_LACKING("user attributes on this file system");
}

// The link stays a link; the file at its end is replaced, from its folder.
TEST_F(ReplaceTarget, ASymlinkedTargetKeepsItsLinks) {
  fs::create_directory(In("objects"));
  Write(In("objects/real.b3d"), "old");
  fs::create_symlink("objects/link2.b3d", In("link1.b3d"));
  fs::create_symlink("real.b3d", In("objects/link2.b3d"));  // relative to its own folder
  int fd = Begin(In("link1.b3d")).value;
  ASSERT_GE(fd, 3);
  Put(fd, "new");
  ASSERT_EQ(CompleteReplacement(), 0);
  EXPECT_TRUE(fs::is_symlink(In("link1.b3d")));
  EXPECT_TRUE(fs::is_symlink(In("objects/link2.b3d")));
  EXPECT_EQ(Read(In("objects/real.b3d")), "new");
  EXPECT_TRUE(Temporary(In("objects")).empty());
  EXPECT_TRUE(Temporary(dir_).empty());
}

TEST_F(ReplaceTarget, ALinkToNothingYetMakesTheFileItNames) {
  fs::create_directory(In("objects"));
  fs::create_symlink("objects/new.b3d", In("link.b3d"));
  fs::create_symlink(dir_ + "/objects/../objects//absolute.b3d", In("absolute.b3d"));
  for (const char* link : {"link.b3d", "absolute.b3d"}) {
    SCOPED_TRACE(link);
    int fd = Begin(In(link)).value;
    ASSERT_GE(fd, 3);
    Put(fd, "new");
    ASSERT_EQ(CompleteReplacement(), 0);
    EXPECT_TRUE(fs::is_symlink(In(link)));
    EXPECT_EQ(Read(In(link)), "new");
  }
  EXPECT_TRUE(fs::is_regular_file(In("objects/new.b3d")));
  EXPECT_TRUE(fs::is_regular_file(In("objects/absolute.b3d")));
}

TEST_F(ReplaceTarget, NamesThatLeadToNoFileAreRefused) {
  fs::create_directory(In("folder"));
  Write(In("file.b3d"), "old");
  fs::create_symlink("file.b3d", In("link.b3d"));
  fs::create_symlink("loop2", In("loop1"));
  fs::create_symlink("loop1", In("loop2"));
  struct Case {
    std::string name;
    DosError error;
  };
  const Case cases[] = {
      {dir_ + "/", kAccessDenied},          {In("folder"), kAccessDenied},       {In("folder/."), kAccessDenied},
      {In("nodir/out.b3d"), kPathNotFound}, {In("file.b3d/x"), kPathNotFound},   {In("link.b3d/"), kPathNotFound},
      {In("loop1"), kPathNotFound},         {In(std::string(300, 'n')), kPathNotFound},
  };
  for (const Case& c : cases) {
    IoResult begun = Begin(c.name);
    EXPECT_EQ(begun.value, -1) << c.name;
    EXPECT_EQ(begun.error, c.error) << c.name;
  }
  EXPECT_EQ(Read(In("file.b3d")), "old");
  EXPECT_TRUE(Temporary(dir_).empty());
}

// What no rename can keep is written over in place at the close, from a
// temporary file of the runner's own (0600), and only then.
TEST_F(ReplaceTarget, ATargetWithASecondLinkIsWrittenOverOnlyAtTheClose) {
  Write(In("linked.b3d"), "the old target, longer than the mirror");
  fs::create_hard_link(In("linked.b3d"), In("other-name.b3d"));
  ino_t inode = Status(In("linked.b3d")).st_ino;
  int fd = Begin(In("linked.b3d")).value;
  ASSERT_GE(fd, 3);
  EXPECT_TRUE(ReplacesInPlace());
  struct stat temporary {};
  ASSERT_EQ(fstat(fd, &temporary), 0);
  EXPECT_EQ(temporary.st_mode & 07777, 0600u);
  Put(fd, "new");
  EXPECT_EQ(Read(In("linked.b3d")), "the old target, longer than the mirror");
  ASSERT_EQ(CompleteReplacement(), 0);
  EXPECT_EQ(Read(In("linked.b3d")), "new");
  EXPECT_EQ(Read(In("other-name.b3d")), "new");
  EXPECT_EQ(Status(In("linked.b3d")).st_ino, inode);
  EXPECT_TRUE(Temporary(dir_).empty());
}

// A second replacement while the first is open would have to be written in
// place, without the whole-target guarantee: it is refused, and the first
// goes on unharmed. Once the first is completed or abandoned, the next one
// is made as the first was.
TEST_F(ReplaceTarget, OneReplacementIsOpenAtATime) {
  Write(In("second.b3d"), "old");
  for (bool complete : {true, false}) {
    SCOPED_TRACE(complete ? "after a completed one" : "after an abandoned one");
    int fd = Begin(In("first.b3d")).value;
    ASSERT_GE(fd, 3);
    for (const char* other : {"second.b3d", "third.b3d"}) {
      IoResult refused = Begin(In(other));
      EXPECT_EQ(refused.value, -1);
      EXPECT_EQ(refused.error, kTooManyOpenFiles);
    }
    EXPECT_TRUE(IsReplacement(fd));
    Put(fd, "first");
    if (complete) {
      ASSERT_EQ(CompleteReplacement(), 0);
    } else {
      AbandonReplacement();
    }
    EXPECT_EQ(Read(In("second.b3d")), "old");
    EXPECT_FALSE(fs::exists(In("third.b3d")));
    int next = Begin(In("second.b3d")).value;
    ASSERT_GE(next, 3);
    Put(next, "second");
    ASSERT_EQ(CompleteReplacement(), 0);
    EXPECT_EQ(Read(In("second.b3d")), "second");
    EXPECT_EQ(fs::exists(In("first.b3d")), complete);
    if (complete) {
      EXPECT_EQ(Read(In("first.b3d")), "first");
    }
    EXPECT_TRUE(Temporary(dir_).empty());
    fs::remove(In("first.b3d"));
    Write(In("second.b3d"), "old");
  }
}

// In a mount namespace of its own, so that nothing stays mounted whatever
// happens: a file bound onto the target's name is a mount of its own,
// which no rename can replace (EBUSY), from the same file system or from
// another: its mirror is written over it at the close. Device numbers
// decide nothing.
TEST_F(ReplaceTarget, AMountedTargetIsWrittenOverAtTheClose) {
  if (geteuid() != 0) B3D_LACKING("root, to mount");
  Write(In("bound.b3d"), "old");
  Write(In("elsewhere.b3d"), "other");
  Write(In("foreign.b3d"), "old");
  fs::create_directory(In("tmpfs"));
  pid_t pid = fork();
  if (pid == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      _exit(20);
    }
    if (mount(In("elsewhere.b3d").c_str(), In("bound.b3d").c_str(), nullptr, MS_BIND, nullptr) != 0) _exit(21);
    if (mount("tmpfs", In("tmpfs").c_str(), "tmpfs", 0, "size=64k") != 0) _exit(23);
    Write(In("tmpfs/file.b3d"), "other");
    if (mount(In("tmpfs/file.b3d").c_str(), In("foreign.b3d").c_str(), nullptr, MS_BIND, nullptr) != 0) _exit(24);
    for (const char* name : {"bound.b3d", "foreign.b3d"}) {
      int fd = Begin(In(name)).value;
      if (fd < 0) _exit(25);
      if (write(fd, "new", 3) != 3) _exit(26);
      if (CompleteReplacement() != 0) _exit(27);
    }
    if (Read(In("elsewhere.b3d")) != "new" || Read(In("tmpfs/file.b3d")) != "new") _exit(28);
    _exit(Temporary(dir_).empty() ? 0 : 29);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 20) B3D_LACKING("a mount namespace of its own");
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// As an ordinary user: a folder that takes no new name, and an old target
// whose owner cannot be given to a new file.
TEST_F(ReplaceTarget, WhatAnOrdinaryUserCannotKeepIsWrittenInPlace) {
  if (geteuid() != 0) B3D_LACKING("root, to become another user");
  chmod(dir_.c_str(), 0755);
  fs::create_directory(In("locked"));
  Write(In("locked/out.b3d"), "old");
  ASSERT_EQ(chown(In("locked/out.b3d").c_str(), 65534, 65534), 0);
  chmod(In("locked").c_str(), 0755);  // root's folder: nobody may not add a name
  fs::create_directory(In("open"));
  chmod(In("open").c_str(), 01777);
  Write(In("open/roots.b3d"), "old");
  chmod(In("open/roots.b3d").c_str(), 0666);  // writable by all, owned by root
  chmod(In("locked/out.b3d").c_str(), 0666);
  pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    if (!InPlace(In("locked/out.b3d"))) _exit(11);
    if (!InPlace(In("open/roots.b3d"))) _exit(12);
    if (!Temporary(In("open")).empty()) _exit(13);
    // The folder takes no file of nobody's: the mirror waits in TMPDIR.
    fs::create_directory(In("open/tmp"));
    setenv("TMPDIR", In("open/tmp").c_str(), 1);
    int fd = Begin(In("locked/out.b3d")).value;
    if (fd < 0 || !ReplacesInPlace()) _exit(14);
    char own[64], file[4096];
    snprintf(own, sizeof own, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(own, file, sizeof file - 1);
    if (length <= 0 || std::string(file, static_cast<size_t>(length)).rfind(In("open/tmp/"), 0) != 0) _exit(15);
    if (write(fd, "new", 3) != 3 || CompleteReplacement() != 0) _exit(16);
    if (Read(In("locked/out.b3d")) != "new") _exit(17);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ReplaceTarget, AFailedRenameRemovesTheTemporaryFile) {
  int fd = Begin(In("out.b3d")).value;
  ASSERT_GE(fd, 3);
  Put(fd, "new");
  fs::create_directory(In("out.b3d"));
  fs::create_directory(In("out.b3d/inside"));  // a file cannot take a full folder's place
  EXPECT_NE(CompleteReplacement(), 0);
  EXPECT_TRUE(fs::is_directory(In("out.b3d")));
  EXPECT_TRUE(Temporary(dir_).empty());
}

void RemoveAndEnd(int) {
  RemoveReplacementNow();
  _exit(0);
}

TEST_F(ReplaceTarget, ASignalHandlerRemovesTheTemporaryFile) {
  Write(In("out.b3d"), "old");
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGTERM, RemoveAndEnd);
    int fd = Begin(In("out.b3d")).value;
    if (fd < 0) _exit(10);
    if (chdir("/") != 0) _exit(11);  // the folder is reached through its descriptor
    raise(SIGTERM);
    _exit(12);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read(In("out.b3d")), "old");
  EXPECT_TRUE(Temporary(dir_).empty());
}

}  // namespace
}  // namespace b3d::host
