#include "host/linux/files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <climits>
#include <cstring>

#include "host/linux/descriptors.h"
#include "host/linux/errors.h"
#include "host/linux/replace_target.h"
#include "host/linux/signals.h"

namespace b3d::host {
namespace {

// A name as the platform takes it: NUL-terminated, used whole. One longer
// than the platform takes is refused by it, never cut here.
struct Path {
  char text[PATH_MAX + 1];
  bool too_long = false;
  Path(const uint8_t* name, int length) {
    assert(length >= 0);
    if (length > PATH_MAX) {
      length = 0;
      too_long = true;
    }
    std::memcpy(text, name, static_cast<size_t>(length));
    text[length] = '\0';
  }
};

bool DirectoryPartMissing(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr || slash == path) return false;
  char directory[PATH_MAX + 1];
  size_t length = static_cast<size_t>(slash - path);
  std::memcpy(directory, path, length);
  directory[length] = '\0';
  struct stat st;
  return ::stat(directory, &st) != 0;
}

int FstatRetrying(int fd, struct stat& st) {
  for (;;) {
    int result = ::fstat(fd, &st);
    if (result == 0 || errno != EINTR) return result;
  }
}

bool IsRegularFile(int fd) {
  struct stat st;
  return FstatRetrying(fd, st) == 0 && S_ISREG(st.st_mode);
}

bool ReadOnly(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity identity;
  identity.regular = S_ISREG(st.st_mode);
  identity.character_device = S_ISCHR(st.st_mode);
  identity.device = static_cast<uint64_t>(st.st_dev);
  identity.inode = static_cast<uint64_t>(st.st_ino);
  return identity;
}

// The descriptor, or -1 with errno as open left it. A call that a signal
// cut short is made again, unless the signal was the termination: that
// one is left as EINTR.
int OpenRetrying(const char* path, int flags) {
  for (;;) {
    if (TerminationSignalled()) {
      errno = EINTR;
      return -1;
    }
    int fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EINTR) return AboveStandardHandles(fd);
  }
}

// A socket cannot be opened as a file at all (ENXIO, as for a device
// without its driver): it is a file the run may not use, not a drive that
// is not ready.
bool IsSocket(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISSOCK(st.st_mode);
}

IoResult OpenFailure(const char* path, int errnum, bool creating) {
  if (errnum == EINTR) return kTerminated;
  if (errnum == ENOENT && DirectoryPartMissing(path)) errnum = ENOTDIR;
  if (errnum == ENXIO && IsSocket(path)) errnum = EACCES;
  return {-1, DosErrorFromErrno(errnum, creating ? FileStep::kCreate : FileStep::kOpen)};
}

IoResult Refuse(int fd, bool kept = false) {
  ::close(fd);
  return {-1, kAccessDenied, kept};
}

IoResult CloseFailing(int fd, int errnum) {
  ::close(fd);
  return {-1, DosErrorFromErrno(errnum, FileStep::kCreate)};
}

// How often a run waiting for another's lock tries again.
constexpr long kLockRetryMs = 20;

// Waits for the lock another run holds on `fd`; false when the run is to
// end. No call waits for a lock under a signal mask, so the lock is tried
// without waiting, and between the tries ppoll sleeps with the run's
// signals blocked until it waits: a termination at any moment ends the
// wait. A file system without locks is written as before.
bool WaitForLock(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return true;
    RunSignalsBlocked blocked;
    if (TerminationSignalled()) return false;
    struct timespec pause = {0, kLockRetryMs * 1000000L};
    ::ppoll(nullptr, 0, &pause, blocked.WaitMask());
  }
}

// A file written in place is locked first, so that two runs writing one
// target take turns: the later one waits, then writes its mirror whole.
IoResult CutInPlace(int fd, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return {fd, kNoError};
  bool waited = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (waited && !WaitForLock(fd)) {
    ::close(fd);
    return kTerminated;
  }
  if (st.st_size == 0 && !waited) return {fd, kNoError};
  while (::ftruncate(fd, 0) != 0) {
    if (errno != EINTR) return CloseFailing(fd, errno);
  }
  return {fd, kNoError};
}

// The create a target whose name may not be replaced gets: the file is
// made, or opened without cutting it, looked at, and only then cut, so
// that a refused target stays exactly as it was.
IoResult CreateInPlace(const char* path, const FileIdentity& keep) {
  bool created = true;
  int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = OpenRetrying(path, O_WRONLY | O_CREAT);
  }
  if (fd < 0) return OpenFailure(path, errno, true);
  struct stat st;
  if (FstatRetrying(fd, st) != 0) return CloseFailing(fd, errno);
  if (SameRegularFile(IdentityOf(st), keep)) return Refuse(fd, true);
  if (!created && ReadOnly(st)) return Refuse(fd);
  return CutInPlace(fd, st);
}

// A target that is the very file standard output or standard error writes
// to (named `/dev/stdout`, `/dev/fd/1`, or by its own name) is written
// through that handle, as `-` is: replacing it would leave whoever holds
// the handle writing into a file no name leads to any more, and cutting it
// would undo an append. `fd` is a duplicate of that handle, or -1 where it
// is neither; `error` the errno of a call that failed.
struct StandardTarget {
  int fd;
  int error;
};

StandardTarget StandardHandleWritingTo(const struct stat& st) {
  for (int handle = STDOUT_FILENO; handle <= STDERR_FILENO; ++handle) {
    struct stat standard;
    if (FstatRetrying(handle, standard) != 0) {
      if (errno == EBADF) continue;  // started without it
      return {-1, errno};
    }
    if (S_ISREG(standard.st_mode) && standard.st_dev == st.st_dev && standard.st_ino == st.st_ino) {
      int fd = ::fcntl(handle, F_DUPFD_CLOEXEC, 3);
      return {fd, fd < 0 ? errno : 0};
    }
  }
  return {-1, 0};
}

// Whether a read or write of a file can wait: one of a pipe, a FIFO, a
// socket, a terminal or another character device can; one of a regular
// file or a disk cannot.
bool CanWait(const struct stat& st) { return !S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode); }

// Waits until `fd` is ready for `events`, or has an end or an error for the
// call to report; false when the run is to end. The run's signals stay
// blocked from the check until ppoll waits with the mask in force before,
// so that a termination at any moment ends the wait. A handle left
// non-blocking by whoever started the program is waited for the same way.
bool WaitUntilReady(int fd, short events) {
  for (;;) {
    RunSignalsBlocked blocked;
    if (TerminationSignalled()) return false;
    struct pollfd wanted = {fd, events, 0};
    if (::ppoll(&wanted, 1, nullptr, blocked.WaitMask()) > 0) return true;
    if (errno != EINTR) return true;  // the call itself reports it
  }
}

}  // namespace

IoResult LinuxFiles::OpenForReading(const uint8_t* name, int length, NameEncoding) {
  Path path(name, length);
  if (path.too_long) return OpenFailure(path.text, ENAMETOOLONG, false);
  int fd = OpenRetrying(path.text, O_RDONLY);
  if (fd < 0) return OpenFailure(path.text, errno, false);
  struct stat st;
  if (FstatRetrying(fd, st) != 0) {
    int saved_errno = errno;
    ::close(fd);
    return {-1, DosErrorFromErrno(saved_errno, FileStep::kOpen)};
  }
  if (S_ISDIR(st.st_mode)) return Refuse(fd);
  return {fd, kNoError};
}

// An existing file is opened without cutting it and looked at: a refused
// target stays exactly as it was. A regular file, and a name that leads to
// none yet, is then written into a temporary file that takes its place at
// the close; where none can be made, it is written in place as before.
IoResult LinuxFiles::Create(const uint8_t* name, int length, NameEncoding,
                            const FileIdentity& keep) {
  Path path(name, length);
  if (path.too_long) return OpenFailure(path.text, ENAMETOOLONG, true);
  int fd = OpenRetrying(path.text, O_WRONLY);
  if (fd < 0) {
    if (errno != ENOENT) return OpenFailure(path.text, errno, true);
    Replacement replacement = BeginReplacement(path.text, nullptr);
    if (replacement.error != 0) return {-1, DosErrorFromErrno(replacement.error, FileStep::kCreate)};
    return replacement.fd >= 0 ? IoResult{replacement.fd, kNoError} : CreateInPlace(path.text, keep);
  }
  struct stat st;
  if (FstatRetrying(fd, st) != 0) return CloseFailing(fd, errno);
  if (SameRegularFile(IdentityOf(st), keep)) return Refuse(fd, true);
  if (ReadOnly(st)) return Refuse(fd);
  if (!S_ISREG(st.st_mode)) return {fd, kNoError};
  StandardTarget standard = StandardHandleWritingTo(st);
  if (standard.error != 0) return CloseFailing(fd, standard.error);
  if (standard.fd >= 0) {
    ::close(fd);
    return {standard.fd, kNoError};
  }
  Replacement replacement = BeginReplacement(path.text, &st);
  if (replacement.error != 0) return CloseFailing(fd, replacement.error);
  if (replacement.fd < 0) return CutInPlace(fd, st);
  ::close(fd);  // nothing was written through it: its close has nothing to tell
  return {replacement.fd, kNoError};
}

DosError LinuxFiles::Identify(int handle, FileIdentity& identity) {
  struct stat st;
  if (FstatRetrying(handle, st) != 0) return DosErrorFromErrno(errno, FileStep::kOpen);
  identity = IdentityOf(st);
  NoteNeverWaits(handle, !CanWait(st));
  return kNoError;
}

void LinuxFiles::NoteNeverWaits(int handle, bool never) {
  if (handle < 0 || handle >= kNotedHandles) return;
  uint64_t bit = uint64_t{1} << handle;
  never_waits_ = never ? never_waits_ | bit : never_waits_ & ~bit;
}

bool LinuxFiles::NeverWaits(int handle) const {
  return handle >= 0 && handle < kNotedHandles && (never_waits_ >> handle & 1) != 0;
}

// /dev/tty has a device number of its own, so the device numbers cannot be
// compared: a handle is the terminal when it is the controlling terminal
// of this process's session, as /dev/tty always is.
bool LinuxFiles::IsTerminal(int handle) {
  if (handle < 0 || !::isatty(handle)) return false;
  pid_t session = ::tcgetsid(handle);
  return session >= 0 && session == ::getsid(0);
}

// A call that can wait waits in ppoll first, so that the termination ends
// the wait; a regular file is read and written at once. A pipe, terminal or
// device that takes part of the bytes gets the rest; a regular file that
// does is full. A write that takes nothing is never made again.
IoResult LinuxFiles::Read(int handle, uint8_t* buffer, int capacity) {
  assert(capacity > 0);
  bool can_wait = !NeverWaits(handle);
  for (;;) {
    if (can_wait ? !WaitUntilReady(handle, POLLIN) : TerminationSignalled()) return kTerminated;
    ssize_t n = ::read(handle, buffer, static_cast<size_t>(capacity));
    if (n >= 0) return {static_cast<int>(n), kNoError};
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      return {0, DosErrorFromErrno(errno, FileStep::kRead)};
    }
  }
}

IoResult LinuxFiles::Write(int handle, const uint8_t* bytes, int count) {
  assert(count >= 0);
  bool can_wait = !NeverWaits(handle);
  int done = 0;
  while (done < count) {
    if (can_wait ? !WaitUntilReady(handle, POLLOUT) : TerminationSignalled()) return kTerminated;
    ssize_t n = ::write(handle, bytes + done, static_cast<size_t>(count - done));
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return {done, DosErrorFromErrno(errno, FileStep::kWrite)};
    }
    done += static_cast<int>(n);
    if (done == count) break;
    bool regular = IsRegularFile(handle);
    if (n == 0) return {done, regular ? kDiskFull : kWriteFault};
    if (regular) break;
  }
  return {done, kNoError};
}

bool LinuxFiles::HoldsMoreThanRead(int handle) {
  struct stat st;
  if (FstatRetrying(handle, st) != 0 || !S_ISREG(st.st_mode)) return false;
  off_t read_so_far = ::lseek(handle, 0, SEEK_CUR);
  return read_so_far >= 0 && read_so_far < st.st_size;
}

DosError LinuxFiles::Close(int handle, bool whole) {
  NoteNeverWaits(handle, false);
  if (IsReplacement(handle)) {
    if (!whole) {
      AbandonReplacement();
      return kNoError;
    }
    int failed = CompleteReplacement();
    return failed == 0 ? kNoError : DosErrorFromErrno(failed, FileStep::kWrite);
  }
  // Never made again: on Linux the descriptor is gone after any close,
  // also one that reports EINTR.
  if (::close(handle) == 0 || errno == EINTR) return kNoError;
  return DosErrorFromErrno(errno, FileStep::kClose);
}

}  // namespace b3d::host
