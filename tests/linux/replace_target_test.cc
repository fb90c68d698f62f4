// The temporary file that takes a target's place, on the real file system:
// where it is made, what it keeps of the old target, when the target is
// written in place instead, and that every way out but the end removes it.
#include "host/linux/replace_target.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../lacking.h"

namespace b3d::host {
namespace {

namespace fs = std::filesystem;

bool InPlace(Replacement replacement) { return replacement.fd == -1 && replacement.error == 0; }

class ReplaceTarget : public ::testing::Test {
 protected:
  ReplaceTarget() {
    char pattern[] = "/tmp/b3d-replace-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~ReplaceTarget() override {
    AbandonReplacement();
    fs::permissions(dir_, fs::perms::all);
    fs::remove_all(dir_);
  }

  std::string In(const std::string& name) const { return dir_ + "/" + name; }

  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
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
  std::string dir_;
};

TEST_F(ReplaceTarget, ANewTargetAppearsWholeOnlyAtTheEnd) {
  int fd = BeginReplacement(In("out.b3d").c_str(), nullptr).fd;
  ASSERT_GE(fd, 3);
  EXPECT_TRUE(IsReplacement(fd));
  ASSERT_EQ(Temporary(dir_).size(), 1u);
  EXPECT_LE(Temporary(dir_)[0].size(), 16u);  // short and hidden
  EXPECT_FALSE(fs::exists(In("out.b3d")));
  Put(fd, "vertex -1,2,3\r\n");
  EXPECT_EQ(CompleteReplacement(), 0);
  EXPECT_FALSE(IsReplacement(fd));
  EXPECT_EQ(Read(In("out.b3d")), "vertex -1,2,3\r\n");
  EXPECT_TRUE(Temporary(dir_).empty());
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(Status(In("out.b3d")).st_mode & 07777, 0666 & ~mask);
}

TEST_F(ReplaceTarget, AnAbandonedTargetLeavesTheOldOneAndNoTemporaryFile) {
  Write(In("out.b3d"), "old");
  struct stat old = Status(In("out.b3d"));
  int fd = BeginReplacement(In("out.b3d").c_str(), &old).fd;
  ASSERT_GE(fd, 3);
  Put(fd, "half a targ");
  AbandonReplacement();
  EXPECT_EQ(Read(In("out.b3d")), "old");
  EXPECT_TRUE(Temporary(dir_).empty());
  EXPECT_FALSE(IsReplacement(fd));
}

TEST_F(ReplaceTarget, TheReplacementKeepsModeOwnerAndGroup) {
  Write(In("out.b3d"), "old");
  chmod(In("out.b3d").c_str(), 0640);
  bool other_owner = geteuid() == 0 && chown(In("out.b3d").c_str(), 65534, 65534) == 0;
  struct stat old = Status(In("out.b3d"));
  int fd = BeginReplacement(In("out.b3d").c_str(), &old).fd;
  ASSERT_GE(fd, 3);
  Put(fd, "new");
  ASSERT_EQ(CompleteReplacement(), 0);
  struct stat now = Status(In("out.b3d"));
  EXPECT_EQ(Read(In("out.b3d")), "new");
  EXPECT_NE(now.st_ino, old.st_ino);
  EXPECT_EQ(now.st_mode & 07777, 0640u);
  EXPECT_EQ(now.st_uid, old.st_uid);
  EXPECT_EQ(now.st_gid, old.st_gid);
  if (!other_owner) B3D_LACKING("root, to give the old file another owner");
}

// The link stays a link; the file at its end is replaced, from its folder.
TEST_F(ReplaceTarget, ASymlinkedTargetKeepsItsLinks) {
  fs::create_directory(In("objects"));
  Write(In("objects/real.b3d"), "old");
  fs::create_symlink("objects/link2.b3d", In("link1.b3d"));
  fs::create_symlink("real.b3d", In("objects/link2.b3d"));  // relative to its own folder
  struct stat old = Status(In("link1.b3d"));
  int fd = BeginReplacement(In("link1.b3d").c_str(), &old).fd;
  ASSERT_GE(fd, 3);
  EXPECT_EQ(Temporary(In("objects")).size(), 1u);
  EXPECT_TRUE(Temporary(dir_).empty());
  Put(fd, "new");
  ASSERT_EQ(CompleteReplacement(), 0);
  EXPECT_TRUE(fs::is_symlink(In("link1.b3d")));
  EXPECT_TRUE(fs::is_symlink(In("objects/link2.b3d")));
  EXPECT_EQ(Read(In("objects/real.b3d")), "new");
  EXPECT_TRUE(Temporary(In("objects")).empty());
}

TEST_F(ReplaceTarget, ALinkToNothingYetMakesTheFileItNames) {
  fs::create_directory(In("objects"));
  fs::create_symlink("objects/new.b3d", In("link.b3d"));
  int fd = BeginReplacement(In("link.b3d").c_str(), nullptr).fd;
  ASSERT_GE(fd, 3);
  Put(fd, "new");
  ASSERT_EQ(CompleteReplacement(), 0);
  EXPECT_TRUE(fs::is_symlink(In("link.b3d")));
  EXPECT_EQ(Read(In("objects/new.b3d")), "new");
}

TEST_F(ReplaceTarget, SomeTargetsAreWrittenInPlace) {
  Write(In("linked.b3d"), "old");
  fs::create_hard_link(In("linked.b3d"), In("other-name.b3d"));
  struct stat linked = Status(In("linked.b3d"));
  EXPECT_TRUE(InPlace(BeginReplacement(In("linked.b3d").c_str(), &linked))) << "two hard links";
  EXPECT_TRUE(InPlace(BeginReplacement((dir_ + "/").c_str(), nullptr))) << "no file's name";
  EXPECT_TRUE(InPlace(BeginReplacement(In("nodir/out.b3d").c_str(), nullptr))) << "no folder";
  EXPECT_TRUE(Temporary(dir_).empty());

}

// A second replacement while the first is open would have to be written in
// place, without the whole-target guarantee: it is refused, and the first
// goes on unharmed. Once the first is completed or abandoned, the next one
// is made as the first was.
TEST_F(ReplaceTarget, OneReplacementIsOpenAtATime) {
  Write(In("second.b3d"), "old");
  struct stat second = Status(In("second.b3d"));
  for (bool complete : {true, false}) {
    SCOPED_TRACE(complete ? "after a completed one" : "after an abandoned one");
    int fd = BeginReplacement(In("first.b3d").c_str(), nullptr).fd;
    ASSERT_GE(fd, 3);
    Replacement refused = BeginReplacement(In("second.b3d").c_str(), &second);
    EXPECT_EQ(refused.fd, -1);
    EXPECT_EQ(refused.error, EMFILE);
    refused = BeginReplacement(In("third.b3d").c_str(), nullptr);
    EXPECT_EQ(refused.fd, -1);
    EXPECT_EQ(refused.error, EMFILE);
    EXPECT_EQ(Temporary(dir_).size(), 1u);
    EXPECT_TRUE(IsReplacement(fd));
    Put(fd, "first");
    if (complete) {
      ASSERT_EQ(CompleteReplacement(), 0);
    } else {
      AbandonReplacement();
    }
    EXPECT_EQ(Read(In("second.b3d")), "old");
    EXPECT_FALSE(fs::exists(In("third.b3d")));
    int next = BeginReplacement(In("second.b3d").c_str(), &second).fd;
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
    second = Status(In("second.b3d"));
  }
}

// In a mount namespace of its own, so that nothing stays mounted whatever
// happens: a file bound onto the target's name is on the folder's device
// but a mount of its own, which no rename can replace; a file of another
// file system bound there is on another device.
TEST_F(ReplaceTarget, AMountedTargetIsWrittenInPlace) {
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
    struct stat bound = Status(In("bound.b3d"));
    if (!InPlace(BeginReplacement(In("bound.b3d").c_str(), &bound))) _exit(22);
    if (mount("tmpfs", In("tmpfs").c_str(), "tmpfs", 0, "size=64k") != 0) _exit(23);
    Write(In("tmpfs/file.b3d"), "other");
    if (mount(In("tmpfs/file.b3d").c_str(), In("foreign.b3d").c_str(), nullptr, MS_BIND, nullptr) != 0) _exit(24);
    struct stat foreign = Status(In("foreign.b3d"));
    if (!InPlace(BeginReplacement(In("foreign.b3d").c_str(), &foreign))) _exit(25);
    _exit(Temporary(dir_).empty() ? 0 : 26);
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
  pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    struct stat locked = Status(In("locked/out.b3d"));
    if (!InPlace(BeginReplacement(In("locked/out.b3d").c_str(), &locked))) _exit(11);
    struct stat roots = Status(In("open/roots.b3d"));
    if (!InPlace(BeginReplacement(In("open/roots.b3d").c_str(), &roots))) _exit(12);
    if (!Temporary(In("open")).empty()) _exit(13);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ReplaceTarget, AFailedRenameRemovesTheTemporaryFile) {
  int fd = BeginReplacement(In("out.b3d").c_str(), nullptr).fd;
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
    struct stat old = Status(In("out.b3d"));
    int fd = BeginReplacement(In("out.b3d").c_str(), &old).fd;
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
