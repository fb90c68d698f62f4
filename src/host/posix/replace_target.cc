#include "host/posix/replace_target.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <csignal>
#include <cstring>

namespace b3d::host {
namespace {

constexpr size_t kPathCapacity = PATH_MAX + 1;
constexpr int kMostLinks = 40;  // as many as the kernel follows in one name
constexpr int kNameAttempts = 100;

// Read by the signal handlers: the folder's descriptor, the temporary
// file's name in it, and whether that name is there to be removed.
volatile std::sig_atomic_t g_folder = -1;
volatile std::sig_atomic_t g_recorded = 0;
char g_temporary_name[32];
// The program's own: the temporary file's descriptor and the name it is to
// take at the end, in the same folder.
int g_fd = -1;
char g_final_name[kPathCapacity];

class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

// A descriptor below 3 would take the place of a standard handle the
// process was started without.
int AboveStandardHandles(int fd) {
  if (fd < 0 || fd > 2) return fd;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

// The name `name` finally leads to: each symlink at its end followed, a
// relative link read from the link's own folder. False when a link cannot
// be read or the chain does not end.
bool FollowLinks(char (&name)[kPathCapacity]) {
  for (int hops = 0; hops < kMostLinks; ++hops) {
    char link[kPathCapacity];
    ssize_t length = ::readlink(name, link, sizeof link - 1);
    if (length < 0) return errno == EINVAL || errno == ENOENT;  // no link, or nothing yet
    link[length] = '\0';
    const char* slash = std::strrchr(name, '/');
    size_t kept = link[0] == '/' || slash == nullptr ? 0 : static_cast<size_t>(slash - name) + 1;
    if (kept + static_cast<size_t>(length) >= kPathCapacity) return false;
    std::memcpy(name + kept, link, static_cast<size_t>(length) + 1);
  }
  return false;
}

// Splits `name` into its folder, opened for the *at calls, and the last
// part, kept as the final name. -1 when the name ends in no file's name.
int OpenFolderOf(char (&name)[kPathCapacity]) {
  char* slash = std::strrchr(name, '/');
  const char* last = slash == nullptr ? name : slash + 1;
  if (last[0] == '\0' || std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0) return -1;
  std::memmove(g_final_name, last, std::strlen(last) + 1);
  const char* folder = ".";
  if (slash == name) {
    folder = "/";
  } else if (slash != nullptr) {
    *slash = '\0';
    folder = name;
  }
  return AboveStandardHandles(::open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Whether the file that `existing` describes is the one the final name
// names in `folder`, on the folder's device and mount: only then can a
// rename take its place.
bool ReplaceableInFolder(int folder, const struct stat& existing) {
  if (existing.st_nlink > 1) return false;
  struct stat there;
  if (::fstatat(folder, g_final_name, &there, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (there.st_dev != existing.st_dev || there.st_ino != existing.st_ino) return false;
  struct stat of_folder;
  if (::fstat(folder, &of_folder) != 0 || of_folder.st_dev != existing.st_dev) return false;
  // A file bound onto another name is a mount of its own on the same device.
  struct statx file_mount {}, folder_mount {};
  if (::statx(folder, g_final_name, AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &file_mount) != 0 ||
      ::statx(folder, "", AT_EMPTY_PATH, STATX_MNT_ID, &folder_mount) != 0) {
    return true;  // a kernel that cannot tell: rename will say
  }
  if ((file_mount.stx_mask & folder_mount.stx_mask & STATX_MNT_ID) == 0) return true;
  return file_mount.stx_mnt_id == folder_mount.stx_mnt_id;
}

void NameAttempt(int attempt) {
  static const char kDigits[] = "0123456789abcdef";
  char* p = g_temporary_name;
  for (const char* prefix = ".b3d-"; *prefix != '\0'; ++prefix) *p++ = *prefix;
  unsigned value = static_cast<unsigned>(::getpid()) * 128u + static_cast<unsigned>(attempt);
  char digits[16];
  int count = 0;
  do {
    digits[count++] = kDigits[value % 16];
    value /= 16;
  } while (value != 0);
  while (count > 0) *p++ = digits[--count];
  *p = '\0';
}

// The exclusive create, with the name recorded before any signal can come.
int CreateExclusively(int folder, mode_t mode) {
  for (int attempt = 0; attempt < kNameAttempts;) {
    NameAttempt(attempt);
    SignalsBlocked blocked;
    int fd = ::openat(folder, g_temporary_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                      mode);
    if (fd >= 0) {
      g_folder = folder;
      g_recorded = 1;
      g_fd = AboveStandardHandles(fd);
      if (g_fd < 0) AbandonReplacement();
      return g_fd;
    }
    if (errno == EEXIST) ++attempt;
    else if (errno != EINTR) return -1;
  }
  return -1;
}

// The temporary file takes the owner, group and mode of the file it is to
// replace; false when they cannot be kept.
bool KeepOwnerAndMode(int fd, const struct stat& existing) {
  struct stat made;
  if (::fstat(fd, &made) != 0) return false;
  if ((made.st_uid != existing.st_uid || made.st_gid != existing.st_gid) &&
      ::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
    return false;
  }
  // After fchown, which may have cleared the set-user and set-group bits.
  return ::fchmod(fd, existing.st_mode & 07777) == 0;
}

void CloseFolder() {
  int folder = g_folder;
  g_folder = -1;
  if (folder >= 0) ::close(folder);
}

}  // namespace

int BeginReplacement(const char* path, const struct stat* existing) {
  if (g_recorded != 0 || g_fd >= 0) return -1;  // one target in a run
  char name[kPathCapacity];
  size_t length = std::strlen(path);
  if (length >= kPathCapacity) return -1;
  std::memcpy(name, path, length + 1);
  if (!FollowLinks(name)) return -1;
  int folder = OpenFolderOf(name);
  if (folder < 0) return -1;
  if (existing != nullptr && !ReplaceableInFolder(folder, *existing)) {
    ::close(folder);
    return -1;
  }
  // A new target gets the mode any new file gets here; the mode of an old
  // one follows once the owner is settled.
  int fd = CreateExclusively(folder, existing != nullptr ? 0600 : 0666);
  if (fd < 0) {
    ::close(folder);
    return -1;
  }
  if (existing != nullptr && !KeepOwnerAndMode(fd, *existing)) {
    AbandonReplacement();
    return -1;
  }
  return fd;
}

bool IsReplacement(int fd) { return fd >= 0 && fd == g_fd; }

int CompleteReplacement() {
  int error = 0;
  while (::fsync(g_fd) != 0) {
    // EINVAL: a file system that has nothing to flush.
    if (errno != EINTR) {
      if (errno != EINVAL) error = errno;
      break;
    }
  }
  // After a close that reports EINTR the descriptor is gone all the same.
  if (::close(g_fd) != 0 && errno != EINTR && error == 0) error = errno;
  g_fd = -1;
  if (error == 0) {
    SignalsBlocked blocked;
    while (::renameat(g_folder, g_temporary_name, g_folder, g_final_name) != 0) {
      if (errno != EINTR) {
        error = errno;
        break;
      }
    }
    if (error == 0) {
      g_recorded = 0;
      CloseFolder();
      return 0;
    }
  }
  AbandonReplacement();
  return error;
}

void AbandonReplacement() {
  SignalsBlocked blocked;
  if (g_fd >= 0) ::close(g_fd);
  g_fd = -1;
  RemoveReplacementNow();
  CloseFolder();
}

void RemoveReplacementNow() {
  if (g_recorded == 0) return;
  int saved_errno = errno;
  while (::unlinkat(g_folder, g_temporary_name, 0) != 0 && errno == EINTR) {
  }
  g_recorded = 0;
  errno = saved_errno;
}

}  // namespace b3d::host
