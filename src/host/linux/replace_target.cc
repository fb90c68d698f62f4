// The target's replacement on Linux: the mirror goes into a temporary file
// and takes the old file's place only when it is whole. Its parts, in order:
// - the state (below): what the signal handlers read (the temporary file's
//   folder and name, and whether that name is there), the program's own
//   (descriptors, the final name, the old file), and what the last
//   replacement left for the run to name;
// - small helpers: errno as a DosError; the calls relative to a folder are
//   relative_calls.h's, and FindPlace (target_place.cc) finds the target's
//   folder, opened, and its final name: every later call is relative to it;
// - the temporary file: made without a name (O_TMPFILE) where it can be,
//   else named at once; given a name late, and the old file's owner, mode
//   and extended attributes (old_file_traits.cc);
// - the end: RenameOver puts a whole, synced mirror in place by a rename;
//   CopyOver writes it over an old file that no rename can keep (a second
//   name, a name through /proc), locked, after room was taken;
// - the start: the checks every target gets and the way each is written
//   (its own handle, in place, or through a replacement);
// - the interface (replace_target.h), last: Begin, Complete, Abandon, and
//   RemoveReplacementNow, the one part that runs in a signal handler: it
//   uses async-signal-safe calls and the handlers' state alone.
// The handlers' name counts (g_recorded) only while the temporary file
// holds it: set with the signals blocked as the name is made, cleared once
// the name is renamed over the target, removed, or kept on purpose.
#include "host/linux/replace_target.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/folders.h"
#include "host/linux/descriptors.h"
#include "host/linux/errors.h"
#include "host/linux/old_file_traits.h"
#include "host/linux/relative_calls.h"
#include "host/linux/signals.h"
#include "host/linux/target_place.h"
#include "host/linux/temporary_name.h"
#include "host/signals.h"

namespace b3d::host {
namespace {

constexpr int kNameAttempts = 100;
constexpr long kLockRetryMs = 20;
constexpr size_t kCopyBlock = 64 * 1024;

// Read by the signal handlers: the temporary file's folder, its name there,
// and whether that name is there to be removed.
volatile std::sig_atomic_t g_folder = -1;
volatile std::sig_atomic_t g_recorded = 0;
char g_temporary_name[32];

// The program's own. The temporary file's descriptor, and whether it has no
// name yet; the target's final folder and name; the old file there, opened
// in that folder (-1 for a new target); whether the mirror is to be copied
// over it rather than renamed over its name.
int g_fd = -1;
bool g_unnamed = false;
int g_place = -1;
char g_final_name[NAME_MAX + 1];
int g_old = -1;
bool g_in_place = false;

// What the last replacement left for the run to tell.
char g_left_path[kPathCapacity + sizeof g_temporary_name];
LeftBehind g_left;

// Large buffers, kept off the stack.
uint8_t g_copy_block[kCopyBlock];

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

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A call cut short by a stop (EINTR) ends with that stop: the Break where
// only the dialogue's Break came, else the termination.
IoResult Failed(int errnum) {
  if (errnum == EINTR) {
    if (BreakSignalled() && !TerminationSignalled()) return {-1, kNoError, false, Stop::kBreak};
    return kTerminated;
  }
  return {-1, DosErrorFromErrno(errnum, FileStep::kCreate)};
}

IoResult Refused(bool kept = false) { return {-1, kAccessDenied, kept}; }

// ------------------------------------------------------ the temporary file

void NameAttempt(int attempt) { PutTemporaryName(g_temporary_name, ".b3d-", attempt); }

// The file system offers no file without a name here.
bool NoUnnamedFiles(int errnum) { return errnum == EOPNOTSUPP || errnum == EISDIR || errnum == EINVAL; }

// The named temporary file, made exclusively, with the name recorded
// before any signal can come. -1 with errno set when it fails.
int CreateNamed(int folder, mode_t mode) {
  for (int attempt = 0; attempt < kNameAttempts;) {
    NameAttempt(attempt);
    SignalsBlocked blocked;
    int fd = ::openat(folder, g_temporary_name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
    if (fd >= 0) {
      g_folder = folder;
      g_recorded = 1;
      g_fd = AboveStandardHandles(fd);
      if (g_fd >= 0) return g_fd;
      int saved_errno = errno;
      RemoveReplacementNow();
      errno = saved_errno;
      return -1;
    }
    if (errno == EEXIST) ++attempt;
    else if (errno != EINTR) return -1;
  }
  errno = EEXIST;
  return -1;
}

// A file without a name can be given one later through /proc (by its
// descriptor alone only with a right most runs lack): without /proc, the
// temporary file is named from the start.
bool CanNameLater() { return ::access("/proc/self/fd", X_OK) == 0; }

// The temporary file in `folder`, which it then owns: without a name where
// the file system offers that, else named. -1 with errno set.
int MakeTemporary(int folder, mode_t mode) {
  int fd = -1;
  if (CanNameLater()) {
    fd = OpenAt(folder, ".", O_TMPFILE | O_RDWR, mode);
  } else {
    errno = EOPNOTSUPP;
  }
  if (fd < 0 && NoUnnamedFiles(errno)) fd = CreateNamed(folder, mode);
  if (fd < 0) return -1;
  g_fd = fd;
  g_unnamed = g_recorded == 0;
  g_folder = folder;
  return fd;
}

// The folder TMPDIR names, or /tmp; as root always /tmp, whatever the
// environment says.
int OpenTemporaryFolder() {
  const char* named = ::geteuid() == 0 ? nullptr : std::getenv("TMPDIR");
  if (named == nullptr || named[0] == '\0') named = "/tmp";
  return OpenAt(AT_FDCWD, named, O_PATH | O_DIRECTORY);
}

// A temporary file with no name is given one in its folder, through its
// /proc link (the way open to every user), else by its descriptor (only
// with the right to it). Signals are blocked around it by the caller.
// "/proc/self/fd/N" for the descriptor `fd`.
void OwnLinkOf(int fd, char (&own)[32]) {
  std::memcpy(own, "/proc/self/fd/", 15);
  char* p = own + 14;
  char digits[12];
  int count = 0;
  for (unsigned value = static_cast<unsigned>(fd); count == 0 || value != 0; value /= 10) {
    digits[count++] = static_cast<char>('0' + value % 10);
  }
  while (count > 0) *p++ = digits[--count];
  *p = '\0';
}

// The temporary file without a name takes `name` in `folder`: 0 or errno
// (EEXIST when the name is taken).
int LinkAs(int folder, const char* name) {
  char own[32];
  OwnLinkOf(g_fd, own);
  for (;;) {
    int linked = ::linkat(AT_FDCWD, own, folder, name, AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT) linked = ::linkat(g_fd, "", folder, name, AT_EMPTY_PATH);
    if (linked == 0) {
      g_unnamed = false;
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int GiveName() {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    NameAttempt(attempt);
    int failed = LinkAs(g_folder, g_temporary_name);
    if (failed == 0) g_recorded = 1;
    if (failed != EEXIST) return failed;
  }
  return EEXIST;
}

// -------------------------------------------------------------- the end

int SyncRetrying(int fd) {
  while (::fsync(fd) != 0) {
    if (errno == EINVAL) return 0;  // a file that has nothing to flush
    if (errno != EINTR) return errno;
  }
  return 0;
}

// A walk syncs its new targets at its end: see SyncNewTargetsAtTheEnd.
bool g_new_synced_at_the_end = false;

// The names made or removed in the folder `at` (a descriptor of any kind)
// reach the disk. A folder the runner may not read cannot be synced by it
// at all.
int SyncFolderOf(int at) {
  int folder = OpenAt(at, ".", O_RDONLY | O_DIRECTORY);
  if (folder < 0) return errno == EINTR || errno == EACCES || errno == EPERM ? 0 : errno;
  int failed = SyncRetrying(folder);
  ::close(folder);
  return failed;
}

// The folder's own entry for the new name reaches the disk.
int SyncFolder() { return g_new_synced_at_the_end ? 0 : SyncFolderOf(g_place); }

// Waits for the lock another run holds on the old file, so that two runs
// writing one target in place take turns (a lock already held is taken at
// once). No call waits for a lock under a
// signal mask, so between the tries ppoll sleeps with the run's signals
// blocked until it waits. The termination and the Break end the wait. A
// file system without locks is written as before.
int LockOld() {
  for (;;) {
    if (::flock(g_old, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK && errno != EINTR) return 0;
    RunSignalsBlocked blocked;
    if (TerminationSignalled() || BreakSignalled()) return EINTR;
    struct timespec pause = {0, kLockRetryMs * 1000000L};
    ::ppoll(nullptr, 0, &pause, blocked.WaitMask());
  }
}

// Room for `length` bytes, taken before a byte of the old file is
// overwritten, its size kept: a full disk shows here.
int Reserve(off_t length) {
  if (length == 0) return 0;
  while (::fallocate(g_old, FALLOC_FL_KEEP_SIZE, 0, length) != 0) {
    if (errno == EOPNOTSUPP || errno == ENOSYS) return 0;  // the writes will tell
    if (errno != EINTR) return errno;
  }
  return 0;
}

int CopyAll(off_t length) {
  for (off_t at = 0; at < length;) {
    size_t part = length - at < static_cast<off_t>(kCopyBlock) ? static_cast<size_t>(length - at) : kCopyBlock;
    ssize_t got = ::pread(g_fd, g_copy_block, part, at);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return EIO;  // the temporary file is shorter than it was
    for (ssize_t put = 0; put < got;) {
      ssize_t wrote = ::pwrite(g_old, g_copy_block + put, static_cast<size_t>(got - put), at + put);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0) return errno;
      if (wrote == 0) return ENOSPC;
      put += wrote;
    }
    at += got;
  }
  while (::ftruncate(g_old, length) != 0) {
    if (errno != EINTR) return errno;
  }
  return SyncRetrying(g_old);
}

// A file's full path, for the user: its folder `at` as /proc tells it,
// and its name there; or, without a name, the file `at` itself.
void NoteLeftBehindAt(int at, const char* name, bool whole) {
  char own[32];
  OwnLinkOf(at, own);
  ssize_t length = ::readlink(own, g_left_path, kPathCapacity - 1);
  size_t used = length > 0 ? static_cast<size_t>(length) : 0;
  g_left_path[used] = '\0';
  if (name != nullptr) {
    if (used > 0 && g_left_path[used - 1] != '/') g_left_path[used++] = '/';
    std::memcpy(g_left_path + used, name, std::strlen(name) + 1);
  }
  g_left = {g_left_path, whole};
}

void NoteLeftBehind(bool whole) { NoteLeftBehindAt(g_folder, g_temporary_name, whole); }

// A step after the target took the whole mirror failed: the failure is
// told, and where the mirror is, the target.
int FailedWithTheMirrorInPlace(int failed) {
  if (failed != 0) NoteLeftBehindAt(g_place, g_final_name, true);
  return failed;
}

// Everything closed and free for the next replacement.
void EndReplacement() {
  CloseIfOpen(g_fd);
  int folder = g_folder;
  g_folder = -1;
  if (folder >= 0 && folder != g_place) ::close(folder);
  CloseIfOpen(g_place);
  CloseIfOpen(g_old);
  g_unnamed = false;
  g_in_place = false;
}

// The mirror's name, once the target holds it on the disk, goes, durably,
// so that no power cut brings it back. One that cannot be removed is told,
// and so is one whose removal cannot be synced: a power cut may bring it
// back.
void RemoveKeptName() {
  if (g_recorded == 0) return;
  int removed;
  while ((removed = ::unlinkat(g_folder, g_temporary_name, 0)) != 0 && errno == EINTR) {
  }
  g_recorded = 0;
  if (removed != 0 || SyncFolderOf(g_folder) != 0) NoteLeftBehind(false);
}

// A failure while the mirror was copied over the old file: the mirror is
// kept, with a name, so that nothing is lost.
void KeepMirror() {
  if (g_unnamed && GiveName() != 0) return;
  g_recorded = 0;
  NoteLeftBehind(true);
}

int CopyOver() {
  struct stat made;
  if (int failed = StatOf(g_fd, made)) return failed;
  if (int failed = LockOld()) return failed;
  if (int failed = Reserve(made.st_size)) return failed;
  // From the first byte written over the old file on, no signal cuts the
  // copy short, a failure keeps the mirror, and the mirror has a name, so
  // that not even a SIGKILL in the middle loses it.
  // The mirror and its name are on the disk first, so that not even a
  // power cut in the middle loses it.
  SignalsBlocked blocked;
  if (int failed = SyncRetrying(g_fd)) return failed;
  if (g_unnamed) {
    if (int failed = GiveName()) return failed;
  }
  if (int failed = SyncFolderOf(g_folder)) return failed;
  int failed = CopyAll(made.st_size);
  if (failed != 0) {
    KeepMirror();
    return failed;
  }
  // Synced already: a failed close is one, as any close's failure is (6),
  // and the target keeps the mirror. A name through /proc is told as the
  // kernel knows the file, while it is open.
  bool through_kernel = g_place < 0;
  if (through_kernel) NoteLeftBehindAt(g_old, nullptr, true);
  bool closed = ::close(g_old) == 0 || errno == EINTR;
  g_old = -1;
  if (closed) g_left = {};
  else if (!through_kernel) NoteLeftBehindAt(g_place, g_final_name, true);
  RemoveKeptName();
  return closed ? 0 : EBADF;
}

// After a close that reports EINTR the descriptor is gone all the same.
int CloseTemporary() {
  int fd = g_fd;
  g_fd = -1;
  return ::close(fd) != 0 && errno != EINTR ? errno : 0;
}

// Once the target holds the mirror: the temporary file's close and the
// folder's sync. A failure then names the target as the file that keeps
// the mirror.
int AfterTheRename() {
  int failed = CloseTemporary();
  if (failed == 0) failed = SyncFolder();
  return FailedWithTheMirrorInPlace(failed);
}

int RenameOver() {
  bool replacing = g_old >= 0;
  if (replacing || !g_new_synced_at_the_end) {
    if (int failed = SyncRetrying(g_fd)) return failed;
  }
  SignalsBlocked blocked;
  // A new target takes its name in one call, unless a file has taken the
  // name meanwhile.
  if (g_unnamed && g_old < 0) {
    int linked = LinkAs(g_place, g_final_name);
    if (linked == 0) return AfterTheRename();
    if (linked != EEXIST) return linked;
    // A file has taken the name meanwhile: it is replaced, so the mirror
    // is on the disk first, also where a walk syncs its new targets later.
    if (!replacing && g_new_synced_at_the_end) {
      if (int failed = SyncRetrying(g_fd)) return failed;
    }
  }
  // The name is given right before the rename, with no call between: only
  // a SIGKILL in that moment can leave it.
  if (g_unnamed) {
    if (int failed = GiveName()) return failed;
  }
  while (::renameat(g_folder, g_temporary_name, g_place, g_final_name) != 0) {
    if (errno == EINTR) continue;
    // A file mounted over the target, or a file system that moves no file
    // there: the mirror is copied over the old file instead.
    if ((errno == EXDEV || errno == EBUSY) && g_old >= 0) return CopyOver();
    return errno;
  }
  g_recorded = 0;
  return AfterTheRename();
}

// ------------------------------------------------------------ the start

// The old file at the final name, opened there without following a link:
// the file that is then replaced, whose owner, mode and attributes the new
// one takes. Checked as any target is before anything is touched.
IoResult OpenOld(const Place& place, struct stat& st) {
  if (S_ISSOCK(place.status.st_mode)) return Refused();
  if (place.must_own >= 0 && static_cast<long>(place.status.st_uid) != place.must_own) return Refused();
  int fd = OpenAt(place.folder, g_final_name, O_WRONLY | O_NOFOLLOW);
  if (fd < 0) return errno == ELOOP ? Refused() : Failed(errno);  // a link put there meanwhile
  if (int failed = StatOf(fd, st)) {
    ::close(fd);
    return Failed(failed);
  }
  return {fd, kNoError};
}

bool ReadOnly(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool IsKept(const struct stat& st, const FileIdentity& keep) {
  FileIdentity identity;
  identity.regular = S_ISREG(st.st_mode);
  identity.device = static_cast<uint64_t>(st.st_dev);
  identity.inode = static_cast<uint64_t>(st.st_ino);
  return SameRegularFile(identity, keep);
}

// A target that is the very file standard output or standard error writes
// to (named `/dev/stdout`, `/dev/fd/1`, or by its own name) is written
// through that handle, as `-` is: replacing it would leave whoever holds
// the handle writing into a file no name leads to any more, and cutting it
// would undo an append. A duplicate of that handle; -1 where it is
// neither, or -1 with `error` set.
int StandardHandleWritingTo(const struct stat& st, int& error) {
  error = 0;
  for (int handle = STDOUT_FILENO; handle <= STDERR_FILENO; ++handle) {
    struct stat standard;
    if (int failed = StatOf(handle, standard)) {
      if (failed == EBADF) continue;  // started without it
      error = failed;
      return -1;
    }
    if (S_ISREG(standard.st_mode) && standard.st_dev == st.st_dev && standard.st_ino == st.st_ino) {
      int fd = ::fcntl(handle, F_DUPFD_CLOEXEC, 3);
      if (fd < 0) error = errno;
      return fd;
    }
  }
  return -1;
}

// The mirror goes into a temporary file of the runner's alone, in the
// target's folder where one may be made there (`try_folder`), else in the
// temporary folder; the old file `old` is written over at the close.
IoResult BeginInPlace(int old, bool try_folder) {
  g_old = old;
  g_in_place = true;
  // Held until the close: two runs writing one target in place take turns.
  if (int failed = LockOld()) return Failed(failed);
  if (g_fd >= 0) {
    // Made in the target's folder already: only its owner could not be given.
    while (::fchmod(g_fd, 0600) != 0) {
      if (errno != EINTR) return Failed(errno);
    }
    return {g_fd, kNoError};
  }
  if (try_folder && g_place >= 0) {
    if (MakeTemporary(g_place, 0600) >= 0) return {g_fd, kNoError};
    if (errno != EACCES && errno != EPERM && errno != EROFS) return Failed(errno);
  }
  int folder = OpenTemporaryFolder();
  if (folder < 0) return Failed(errno);
  if (MakeTemporary(folder, 0600) < 0) {
    int saved_errno = errno;
    ::close(folder);
    return Failed(saved_errno);
  }
  return {g_fd, kNoError};
}

// The checks every existing target gets, then the way it is written: a
// device or FIFO through its own handle, the file a standard handle
// writes to through that handle, any other file through a replacement.
IoResult BeginExisting(int fd, const struct stat& st, const FileIdentity& keep, long must_own) {
  IoResult refused{-1, kNoError};
  if (must_own >= 0 && static_cast<long>(st.st_uid) != must_own) refused = Refused();
  else if (IsKept(st, keep)) refused = Refused(true);
  else if (ReadOnly(st)) refused = Refused();
  if (refused.error != kNoError) {
    ::close(fd);
    return refused;
  }
  if (!S_ISREG(st.st_mode)) return {fd, kNoError};
  int error = 0;
  int standard = StandardHandleWritingTo(st, error);
  if (standard >= 0 || error != 0) {
    ::close(fd);
    return standard >= 0 ? IoResult{standard, kNoError} : Failed(error);
  }
  if (g_place < 0 || st.st_nlink > 1) return BeginInPlace(fd, true);
  g_old = fd;
  if (MakeTemporary(g_place, 0600) < 0) {
    if (errno == EACCES || errno == EPERM || errno == EROFS) return BeginInPlace(fd, false);
    return Failed(errno);
  }
  if (int kept = KeepOwnerAndMode(g_fd, st)) {
    if (kept < 0) return BeginInPlace(fd, false);
    return Failed(kept);
  }
  CopyAttributes(g_old, g_fd);
  return {g_fd, kNoError};
}

// A name through /proc: opened as the kernel follows it; a regular file
// it leads to, which may lie anywhere, is written in place, whole.
IoResult BeginThroughKernel(const char* path, const FileIdentity& keep, long must_own) {
  int fd = OpenAt(AT_FDCWD, path, O_WRONLY);
  if (fd < 0 && errno == ENOENT) fd = OpenAt(AT_FDCWD, path, O_WRONLY | O_CREAT, 0666);
  if (fd < 0) return Failed(errno);
  struct stat st;
  if (int failed = StatOf(fd, st)) {
    ::close(fd);
    return Failed(failed);
  }
  return BeginExisting(fd, st, keep, must_own);
}

IoResult Begin(const char* path, const FileIdentity& keep) {
  Place place;
  int found = FindPlace(path, place, g_final_name);
  if (found == kLeftToKernel) return BeginThroughKernel(path, keep, place.must_own);
  if (found != 0) return Failed(found);
  g_place = place.folder;
  if (!place.exists) {
    if (place.must_own >= 0) return Refused();  // a link of another user's to no file of hers
    if (MakeTemporary(g_place, 0666) < 0) return Failed(errno);
    return {g_fd, kNoError};
  }
  struct stat st;
  IoResult old = OpenOld(place, st);
  if (old.value < 0) return old;
  return BeginExisting(old.value, st, keep, place.must_own);
}

}  // namespace

IoResult BeginReplacement(const char* path, const FileIdentity& keep) {
  // One replacement at a time: a second one, begun while the first is
  // open, is refused as a file too many rather than written without the
  // whole-target guarantee.
  if (g_recorded != 0 || g_fd >= 0 || g_place >= 0) return {-1, kTooManyOpenFiles};
  g_left = {};
  ForgetAttributesNotKept();
  IoResult begun = Begin(path, keep);
  if (begun.value < 0 || begun.value != g_fd) {
    // A refusal, a failure, or a target written through its own handle.
    int fd = g_fd;
    g_fd = -1;
    RemoveReplacementNow();
    if (fd >= 0) ::close(fd);
    if (begun.value < 0 || g_old != begun.value) CloseIfOpen(g_old);
    g_old = -1;
    EndReplacement();
  }
  return begun;
}

bool IsReplacement(int fd) { return fd >= 0 && fd == g_fd; }

bool ReplacesInPlace() { return g_fd >= 0 && g_in_place; }

void SyncNewTargetsAtTheEnd(bool at_the_end) { g_new_synced_at_the_end = at_the_end; }

int CompleteReplacement() {
  int failed = g_in_place ? CopyOver() : RenameOver();
  AbandonReplacement();  // removes what is still to be removed
  return failed;
}

void AbandonReplacement() {
  SignalsBlocked blocked;
  CloseIfOpen(g_fd);
  if (g_recorded != 0) {
    int removed;
    while ((removed = ::unlinkat(g_folder, g_temporary_name, 0)) != 0 && errno == EINTR) {
    }
    if (removed != 0) NoteLeftBehind(false);
    g_recorded = 0;
  }
  EndReplacement();
}

void RemoveReplacementNow() {
  if (g_recorded == 0) return;
  int saved_errno = errno;
  while (::unlinkat(g_folder, g_temporary_name, 0) != 0 && errno == EINTR) {
  }
  g_recorded = 0;
  errno = saved_errno;
}

LeftBehind ReplacementLeftBehind() { return g_left; }

const char* ReplacementAttributeNotKept(int index) { return AttributeNotKept(index); }

}  // namespace b3d::host
