#include "host/linux/replace_target.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "host/linux/descriptors.h"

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

// Failures that mean no temporary file may be made here, or that the name
// leads nowhere yet: the target is then written in place, whose own calls
// give the failure its number. Any other failure stops the create.
bool WritesInPlace(int errnum) {
  return errnum == EACCES || errnum == EPERM || errnum == EROFS || errnum == ENOENT ||
         errnum == ENOTDIR || errnum == ENAMETOOLONG || errnum == ELOOP;
}

Replacement InPlaceOrFailure(int errnum) { return {-1, WritesInPlace(errnum) ? 0 : errnum}; }

// The name `name` finally leads to: each symlink at its end followed, a
// relative link read from the link's own folder. 0, or the errno that
// stopped it.
int FollowLinks(char (&name)[kPathCapacity]) {
  for (int hops = 0; hops < kMostLinks; ++hops) {
    char link[kPathCapacity];
    ssize_t length = ::readlink(name, link, sizeof link - 1);
    if (length < 0) return errno == EINVAL || errno == ENOENT ? 0 : errno;  // no link, or nothing yet
    link[length] = '\0';
    const char* slash = std::strrchr(name, '/');
    size_t kept = link[0] == '/' || slash == nullptr ? 0 : static_cast<size_t>(slash - name) + 1;
    if (kept + static_cast<size_t>(length) >= kPathCapacity) return ENAMETOOLONG;
    std::memcpy(name + kept, link, static_cast<size_t>(length) + 1);
  }
  return ELOOP;
}

// Splits `name` into its folder, opened for the *at calls, and the last
// part, kept as the final name. -1 with errno set; ENOENT when the name
// ends in no file's name.
int OpenFolderOf(char (&name)[kPathCapacity]) {
  char* slash = std::strrchr(name, '/');
  const char* last = slash == nullptr ? name : slash + 1;
  if (last[0] == '\0' || std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0) {
    errno = ENOENT;
    return -1;
  }
  std::memmove(g_final_name, last, std::strlen(last) + 1);
  const char* folder = ".";
  if (slash == name) {
    folder = "/";
  } else if (slash != nullptr) {
    *slash = '\0';
    folder = name;
  }
  for (;;) {
    int fd = ::open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EINTR) return AboveStandardHandles(fd);
  }
}

int StatRetrying(int folder, const char* name, struct stat& st, int flags) {
  for (;;) {
    if (::fstatat(folder, name, &st, flags) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

int MountOf(int folder, const char* name, int flags, uint64_t& mount) {
  struct statx status {};
  for (;;) {
    if (::statx(folder, name, flags, STATX_MNT_ID, &status) == 0) break;
    if (errno == ENOSYS || errno == EINVAL) return 0;  // a kernel that cannot tell: rename will say
    if (errno != EINTR) return errno;
  }
  mount = (status.stx_mask & STATX_MNT_ID) != 0 ? status.stx_mnt_id : 0;
  return 0;
}

// Whether the file that `existing` describes is the one the final name
// names in `folder`, on the folder's device and mount: only then can a
// rename take its place. 0 when it is; -1 when it is not (written in
// place); or the errno of a call that failed. A lone regular file that
// has taken the name's place since the target was opened (another run's
// whole mirror) is replaced as well: writing the one opened, which no name
// leads to any more, would lose this run's mirror.
int ReplaceableInFolder(int folder, const struct stat& existing) {
  if (existing.st_nlink > 1) return -1;
  struct stat there, of_folder;
  if (int failed = StatRetrying(folder, g_final_name, there, AT_SYMLINK_NOFOLLOW)) return failed;
  bool same = there.st_dev == existing.st_dev && there.st_ino == existing.st_ino;
  bool replaced_meanwhile = S_ISREG(there.st_mode) && there.st_nlink == 1 && there.st_dev == existing.st_dev;
  if (!same && !replaced_meanwhile) return -1;
  if (int failed = StatRetrying(folder, "", of_folder, AT_EMPTY_PATH)) return failed;
  if (of_folder.st_dev != existing.st_dev) return -1;
  // A file bound onto another name is a mount of its own on the same device.
  uint64_t file_mount = 0, folder_mount = 0;
  if (int failed = MountOf(folder, g_final_name, AT_SYMLINK_NOFOLLOW, file_mount)) return failed;
  if (int failed = MountOf(folder, "", AT_EMPTY_PATH, folder_mount)) return failed;
  return file_mount == folder_mount ? 0 : -1;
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
// -1 with errno set when it fails.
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
      if (g_fd >= 0) return g_fd;
      int saved_errno = errno;
      AbandonReplacement();
      errno = saved_errno;
      return -1;
    }
    if (errno == EEXIST) ++attempt;
    else if (errno != EINTR) return -1;
  }
  return -1;
}

// The temporary file takes the owner, group and mode of the file it is to
// replace: 0; -1 when the owner cannot be kept; or the errno of a call
// that failed.
int KeepOwnerAndMode(int fd, const struct stat& existing) {
  struct stat made;
  if (int failed = StatRetrying(fd, "", made, AT_EMPTY_PATH)) return failed;
  if (made.st_uid != existing.st_uid || made.st_gid != existing.st_gid) {
    while (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
      if (errno == EPERM) return -1;
      if (errno != EINTR) return errno;
    }
  }
  // After fchown, which may have cleared the set-user and set-group bits.
  while (::fchmod(fd, existing.st_mode & 07777) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

void CloseFolder() {
  int folder = g_folder;
  g_folder = -1;
  if (folder >= 0) ::close(folder);
}

}  // namespace

Replacement BeginReplacement(const char* path, const struct stat* existing) {
  // One replacement at a time: a second one, begun while the first is
  // open, is refused as a file too many rather than written in place,
  // which would lose the whole-target guarantee without a word.
  if (g_recorded != 0 || g_fd >= 0) return {-1, EMFILE};
  char name[kPathCapacity];
  size_t length = std::strlen(path);
  if (length >= kPathCapacity) return {};
  std::memcpy(name, path, length + 1);
  if (int failed = FollowLinks(name)) return InPlaceOrFailure(failed);
  int folder = OpenFolderOf(name);
  if (folder < 0) return InPlaceOrFailure(errno);
  if (existing != nullptr) {
    if (int replaceable = ReplaceableInFolder(folder, *existing)) {
      ::close(folder);
      return {-1, replaceable < 0 ? 0 : replaceable};
    }
  }
  // A new target gets the mode any new file gets here; the mode of an old
  // one follows once the owner is settled.
  int fd = CreateExclusively(folder, existing != nullptr ? 0600 : 0666);
  if (fd < 0) {
    int saved_errno = errno;
    ::close(folder);
    return InPlaceOrFailure(saved_errno);
  }
  if (existing != nullptr) {
    if (int kept = KeepOwnerAndMode(fd, *existing)) {
      AbandonReplacement();
      return {-1, kept < 0 ? 0 : kept};
    }
  }
  return {fd, 0};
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
