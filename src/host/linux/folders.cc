// The walk's host on Linux. Its parts, in order:
// - small helpers: calls made again after a signal (not after the
//   termination), the kind of an entry's mode;
// - what the walk asks before it begins: IsFolder, Exists, CountFiles;
// - the walk: Begin opens both top folders, Next reads the innermost
//   level's listing, Enter opens a source folder and its target folder
//   (made where it is missing), Leave closes them and sets the target's
//   times;
// - the copies: CopyContents and CopyLink under a hidden name, CopyBlocks,
//   PlaceCopy; End syncs the target's file system once for all of them.
// Below the two top folders every name is taken relative to a level's
// descriptors and no link is followed, so that nothing leads out of the
// trees; CountFiles uses the same levels, before Begin.
#include "host/linux/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/linux/descriptors.h"
#include "host/linux/errors.h"
#include "host/linux/temporary_name.h"
#include "host/signals.h"

namespace b3d::host {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// copy_file_range moves this much at a time, so that a termination is seen
// between two parts of a large file.
constexpr size_t kCopyPart = 8 << 20;
constexpr int kBlockBytes = 64 * 1024;
alignas(64) uint8_t g_block[kBlockBytes];  // the copy where copy_file_range cannot work

// Each call made again when a signal cut it short, unless the signal was
// the termination.
template <typename Call>
int Retrying(Call call) {
  for (;;) {
    int result = call();
    if (result >= 0 || errno != EINTR || TerminationSignalled()) return result;
  }
}

int OpenAt(int folder, const char* name, int flags, mode_t mode = 0) {
  return AboveStandardHandles(Retrying([&] { return ::openat(folder, name, flags, mode); }));
}

int StatAt(int folder, const char* name, struct stat& st) {
  return Retrying([&] { return ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW); });
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

EntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kFolder;
  if (S_ISLNK(mode)) return EntryKind::kLink;
  return EntryKind::kOther;
}

constexpr WalkResult kStopped = {false, {}, kNoError, Stop::kTermination, false};

}  // namespace

WalkResult LinuxFolders::Failed(int errnum, bool creating) const {
  if (errnum == EINTR && TerminationSignalled()) return kStopped;
  return {false, {}, DosErrorFromErrno(errnum, creating ? FileStep::kCreate : FileStep::kOpen), Stop::kNone,
          false, creating};
}

bool LinuxFolders::IsFolder(const char* name) {
  struct stat st;
  return ::stat(name, &st) == 0 && S_ISDIR(st.st_mode);
}

bool LinuxFolders::Exists(const char* name) {
  struct stat st;
  return ::lstat(name, &st) == 0 || errno != ENOENT;
}

bool LinuxFolders::IsLink(const char* name) {
  struct stat st;
  return ::lstat(name, &st) == 0 && S_ISLNK(st.st_mode);
}

// The walk's own stack of levels, its source side alone, before the walk.
uint64_t LinuxFolders::CountFiles(const char* source) {
  assert(depth_ < 0);
  uint64_t count = 0;
  int depth = 0;
  levels_[0].source = AboveStandardHandles(Retrying([&] { return ::open(source, kFolderFlags & ~O_NOFOLLOW); }));
  levels_[0].used = levels_[0].at = 0;
  levels_[0].ended = levels_[0].source < 0;
  while (depth >= 0 && !TerminationSignalled()) {
    Level& level = levels_[depth];
    if (level.at >= level.used && !level.ended) FillListing(level);
    if (level.at >= level.used) {
      CloseIfOpen(level.source);
      --depth;
      continue;
    }
    auto* entry = reinterpret_cast<struct dirent64*>(level.listing + level.at);
    level.at += entry->d_reclen;
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (KindOf(level, entry->d_type, name) != EntryKind::kFolder) {
      ++count;
    } else if (depth < kDeepestFolder) {
      Level& inner = levels_[depth + 1];
      inner.source = OpenAt(level.source, name, kFolderFlags);
      inner.used = inner.at = 0;
      inner.ended = inner.source < 0;
      ++depth;
    }
  }
  for (; depth >= 0; --depth) CloseIfOpen(levels_[depth].source);
  return count;
}

WalkResult LinuxFolders::Begin(const char* source, const char* target) {
  assert(depth_ < 0);
  umask_ = ::umask(022);
  ::umask(umask_);
  Level& root = levels_[0];
  root = Level{};
  root.source = AboveStandardHandles(Retrying([&] { return ::open(source, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (root.source < 0) return Failed(errno, false);
  struct stat source_status;
  if (::fstat(root.source, &source_status) != 0) {
    int saved_errno = errno;
    CloseIfOpen(root.source);
    return Failed(saved_errno, false);
  }
  if (::mkdir(target, 0777) != 0 && errno != EEXIST) {
    int saved_errno = errno;
    CloseIfOpen(root.source);
    return Failed(saved_errno, true);
  }
  root.target = AboveStandardHandles(Retrying([&] { return ::open(target, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  struct stat target_status;
  if (root.target < 0 || ::fstat(root.target, &target_status) != 0) {
    int saved_errno = errno == ENOTDIR ? EACCES : errno;  // a file where the folder would be
    CloseIfOpen(root.source);
    CloseIfOpen(root.target);
    return Failed(saved_errno, true);
  }
  if (source_status.st_dev == target_status.st_dev && source_status.st_ino == target_status.st_ino) {
    CloseIfOpen(root.source);
    CloseIfOpen(root.target);
    return {false, {}, kAccessDenied, Stop::kNone, false, true};
  }
  target_device_ = target_status.st_dev;
  target_inode_ = target_status.st_ino;
  root.times[0] = source_status.st_atim;
  root.times[1] = source_status.st_mtim;
  depth_ = 0;
  return {};
}

WalkResult LinuxFolders::FillListing(Level& level) {
  ssize_t got = Retrying([&] { return static_cast<int>(::getdents64(level.source, level.listing, sizeof level.listing)); });
  if (got < 0) {
    level.ended = true;
    if (errno == EINTR) return kStopped;
    return {false, {}, DosErrorFromErrno(errno, FileStep::kRead), Stop::kNone, false};
  }
  level.used = static_cast<int>(got);
  level.at = 0;
  if (got == 0) level.ended = true;
  return {};
}

EntryKind LinuxFolders::KindOf(Level& level, unsigned char type, const char* name) {
  switch (type) {
    case DT_REG:
      return EntryKind::kFile;
    case DT_DIR:
      return EntryKind::kFolder;
    case DT_LNK:
      return EntryKind::kLink;
    case DT_UNKNOWN:
      break;  // a file system that does not tell: asked
    default:
      return EntryKind::kOther;
  }
  struct stat st;
  if (StatAt(level.source, name, st) != 0) return EntryKind::kOther;
  return KindOfMode(st.st_mode);
}

WalkResult LinuxFolders::Next() {
  assert(depth_ >= 0);
  Level& level = Innermost();
  for (;;) {
    if (TerminationSignalled()) return kStopped;
    if (level.at >= level.used) {
      if (level.ended) return {};
      WalkResult filled = FillListing(level);
      if (filled.error != kNoError || filled.stop != Stop::kNone) return filled;
      if (level.ended) return {};
    }
    auto* entry = reinterpret_cast<struct dirent64*>(level.listing + level.at);
    level.at += entry->d_reclen;
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    last_ = {KindOf(level, entry->d_type, name), name, static_cast<int>(std::strlen(name))};
    return {true, last_, kNoError, Stop::kNone, false};
  }
}

// The folder `name` in the target, made where it is missing. A link or a
// file there is not gone through: the walk would write outside the target.
int LinuxFolders::OpenTargetFolder(Level& level, const char* name, mode_t mode) {
  if (Retrying([&] { return ::mkdirat(level.target, name, mode); }) != 0 && errno != EEXIST) return -1;
  int fd = OpenAt(level.target, name, kFolderFlags);
  if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) errno = EACCES;
  return fd;
}

WalkResult LinuxFolders::Enter() {
  assert(depth_ >= 0 && last_.kind == EntryKind::kFolder);
  if (depth_ == kDeepestFolder) return {false, {}, kTooManyOpenFiles, Stop::kNone, false};
  Level& outer = Innermost();
  Level& inner = levels_[depth_ + 1];
  inner.source = OpenAt(outer.source, last_.name, kFolderFlags);
  if (inner.source < 0) return Failed(errno, false);
  struct stat st;
  if (::fstat(inner.source, &st) != 0) {
    int saved_errno = errno;
    CloseIfOpen(inner.source);
    return Failed(saved_errno, false);
  }
  if (st.st_dev == target_device_ && st.st_ino == target_inode_) {
    CloseIfOpen(inner.source);
    return {false, {}, kNoError, Stop::kNone, true};
  }
  inner.target = OpenTargetFolder(outer, last_.name, st.st_mode & 07777);
  if (inner.target < 0) {
    int saved_errno = errno;
    CloseIfOpen(inner.source);
    return Failed(saved_errno, true);
  }
  inner.used = inner.at = 0;
  inner.ended = false;
  inner.times[0] = st.st_atim;
  inner.times[1] = st.st_mtim;
  ++depth_;
  return {};
}

void LinuxFolders::Leave() {
  assert(depth_ > 0);
  Level& level = Innermost();
  ::futimens(level.target, level.times);
  CloseIfOpen(level.source);
  CloseIfOpen(level.target);
  --depth_;
}

// The bytes of `from` to `to`, in the kernel where it can; read and write
// through the block where the file systems cannot (another device on an
// older kernel, a file system that lacks it).
WalkResult LinuxFolders::CopyBlocks(int from, int to) {
  bool in_kernel = true;
  for (;;) {
    if (TerminationSignalled()) return kStopped;
    ssize_t moved = -1;
    if (in_kernel) {
      moved = ::copy_file_range(from, nullptr, to, nullptr, kCopyPart, 0);
      if (moved < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                        errno == EPERM)) {
        in_kernel = false;
        continue;
      }
    } else {
      moved = ::read(from, g_block, sizeof g_block);
      for (ssize_t written = 0; moved > 0 && written < moved;) {
        ssize_t n = ::write(to, g_block + written, static_cast<size_t>(moved - written));
        if (n < 0 && errno == EINTR && !TerminationSignalled()) continue;
        if (n <= 0) {
          if (n == 0) errno = ENOSPC;
          return {false, {}, DosErrorFromErrno(errno, FileStep::kWrite), Stop::kNone, false, true};
        }
        written += n;
      }
    }
    if (moved == 0) return {};
    if (moved < 0) {
      if (errno == EINTR) continue;
      // copy_file_range tells a failure of either side alike: the target's
      // is the one that can happen to a file just opened.
      bool reading = !in_kernel;
      return {false, {}, DosErrorFromErrno(errno, reading ? FileStep::kRead : FileStep::kWrite), Stop::kNone,
              false, !reading};
    }
  }
}

// The copy under its hidden name takes the entry's name. One that replaces
// an old file is on the disk first, so that a power cut leaves the old file
// or the whole copy; new ones are synced all at once at the end.
WalkResult LinuxFolders::PlaceCopy(int made, bool replacing) {
  Level& level = Innermost();
  int failed = 0;
  if (replacing && ::fsync(made) != 0 && errno != EINVAL) failed = errno;
  if (::close(made) != 0 && errno != EINTR && failed == 0) failed = errno;
  if (failed == 0 && Retrying([&] { return ::renameat(level.target, temporary_, level.target, last_.name); }) != 0) {
    failed = errno;
  }
  if (failed == 0) return {};
  ::unlinkat(level.target, temporary_, 0);
  return {false, {}, DosErrorFromErrno(failed, FileStep::kWrite), Stop::kNone, false, true};
}

WalkResult LinuxFolders::CopyContents() {
  assert(depth_ >= 0 && last_.kind == EntryKind::kFile);
  Level& level = Innermost();
  int from = OpenAt(level.source, last_.name, O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (from < 0) return Failed(errno, false);
  struct stat source, old;
  bool replacing = StatAt(level.target, last_.name, old) == 0;
  if (::fstat(from, &source) != 0 || (replacing && S_ISDIR(old.st_mode)) ||
      (replacing && old.st_dev == source.st_dev && old.st_ino == source.st_ino)) {
    int saved_errno = errno;
    ::close(from);
    return replacing ? WalkResult{false, {}, kAccessDenied, Stop::kNone, false, true} : Failed(saved_errno, false);
  }
  int made = -1;
  for (int attempt = 0; attempt < 100 && made < 0; ++attempt) {
    PutTemporaryName(temporary_, ".b3d-copy-", attempt);
    made = OpenAt(level.target, temporary_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  (replacing && S_ISREG(old.st_mode) ? old.st_mode : source.st_mode & ~umask_) & 0777);
    if (made < 0 && errno != EEXIST) break;
  }
  if (made < 0) {
    int saved_errno = errno;
    ::close(from);
    return Failed(saved_errno, true);
  }
  WalkResult copied = CopyBlocks(from, made);
  ::close(from);
  struct timespec times[2] = {source.st_atim, source.st_mtim};
  if (copied.error == kNoError && copied.stop == Stop::kNone && ::futimens(made, times) != 0) {
    copied = {false, {}, DosErrorFromErrno(errno, FileStep::kWrite), Stop::kNone, false, true};
  }
  if (copied.error != kNoError || copied.stop != Stop::kNone) {
    ::close(made);
    ::unlinkat(level.target, temporary_, 0);
    return copied;
  }
  return PlaceCopy(made, replacing);
}

WalkResult LinuxFolders::CopyLink() {
  assert(depth_ >= 0 && last_.kind == EntryKind::kLink);
  Level& level = Innermost();
  char says[PATH_MAX + 1];
  ssize_t length = ::readlinkat(level.source, last_.name, says, PATH_MAX);
  if (length < 0) return Failed(errno, false);
  says[length] = '\0';
  struct stat old, link;
  if (StatAt(level.target, last_.name, old) == 0 && S_ISDIR(old.st_mode)) {
    return {false, {}, kAccessDenied, Stop::kNone, false, true};
  }
  int made = -1;
  for (int attempt = 0; attempt < 100 && made != 0; ++attempt) {
    PutTemporaryName(temporary_, ".b3d-copy-", attempt);
    made = ::symlinkat(says, level.target, temporary_);
    if (made != 0 && errno != EEXIST) return Failed(errno, true);
  }
  if (made != 0) return Failed(errno, true);
  if (StatAt(level.source, last_.name, link) == 0) {
    struct timespec times[2] = {link.st_atim, link.st_mtim};
    ::utimensat(level.target, temporary_, times, AT_SYMLINK_NOFOLLOW);
  }
  if (Retrying([&] { return ::renameat(level.target, temporary_, level.target, last_.name); }) != 0) {
    int saved_errno = errno;
    ::unlinkat(level.target, temporary_, 0);
    return Failed(saved_errno, true);
  }
  return {};
}

DosError LinuxFolders::End(bool stopped) {
  DosError error = kNoError;
  if (depth_ >= 0 && !stopped && ::syncfs(levels_[0].target) != 0) {
    error = DosErrorFromErrno(errno, FileStep::kWrite);
  }
  while (depth_ > 0) Leave();
  if (depth_ == 0) {
    ::futimens(levels_[0].target, levels_[0].times);
    CloseIfOpen(levels_[0].source);
    CloseIfOpen(levels_[0].target);
    depth_ = -1;
  }
  return error;
}

uint64_t MonotonicMilliseconds() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

}  // namespace b3d::host
