#include "host/linux/files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <climits>
#include <cstring>

#include "host/linux/descriptors.h"
#include "host/linux/errors.h"
#include "host/linux/in_line_files.h"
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

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity identity;
  identity.regular = S_ISREG(st.st_mode);
  identity.character_device = S_ISCHR(st.st_mode);
  identity.device = static_cast<uint64_t>(st.st_dev);
  identity.inode = static_cast<uint64_t>(st.st_ino);
  return identity;
}

// What ends the run before its next step: the termination, or the Break,
// which only the dialogue raises and its console carries out.
Stop StopPending() {
  if (TerminationSignalled()) return Stop::kTermination;
  if (BreakSignalled()) return Stop::kBreak;
  return Stop::kNone;
}

// An open or create that a stop ended: no handle.
IoResult Stopped(Stop stop) { return {-1, kNoError, false, stop}; }

// The descriptor, or -1 with errno as open left it. A call that a signal
// cut short is made again, unless the signal was the termination or the
// Break: that one is left as EINTR. An open that waits (a FIFO without a
// writer) ends so at the signal.
int OpenRetrying(const char* path, int flags) {
  for (;;) {
    if (StopPending() != Stop::kNone) {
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
  if (errnum == EINTR) return Stopped(StopPending() == Stop::kBreak ? Stop::kBreak : Stop::kTermination);
  if (errnum == ENOENT && DirectoryPartMissing(path)) errnum = ENOTDIR;
  if (errnum == ENXIO && IsSocket(path)) errnum = EACCES;
  return {-1, DosErrorFromErrno(errnum, creating ? FileStep::kCreate : FileStep::kOpen)};
}

// Whether a read or write of `fd` can wait: one of a pipe, a FIFO, a socket
// or a terminal can; one of a regular file, a disk or a device such as
// /dev/null cannot.
bool CanWait(int fd, const struct stat& st) {
  return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || (S_ISCHR(st.st_mode) && ::isatty(fd));
}

// Waits until `fd` is ready for `events`, or has an end or an error for the
// call to report; the stop that ended the wait, if one did. A handle that
// is ready already (the usual case: a pipe that has data) is asked once,
// without a wait. Otherwise the run's signals stay blocked from the check
// until ppoll waits with the mask in force before, so that a termination
// or a Break at any moment ends the wait (a quiet pipe, a FIFO whose
// writer writes nothing). A handle left non-blocking by whoever started
// the program is waited for the same way.
Stop WaitUntilReady(int fd, short events) {
  if (Stop stop = StopPending(); stop != Stop::kNone) return stop;
  struct pollfd ready = {fd, events, 0};
  if (::poll(&ready, 1, 0) > 0) return Stop::kNone;
  for (;;) {
    RunSignalsBlocked blocked;
    if (Stop stop = StopPending(); stop != Stop::kNone) return stop;
    struct pollfd wanted = {fd, events, 0};
    if (::ppoll(&wanted, 1, nullptr, blocked.WaitMask()) > 0) return Stop::kNone;
    if (errno != EINTR) return Stop::kNone;  // the call itself reports it
  }
}

// How many bytes `fd` holds that a read takes without a wait; 0 when it
// holds none, or cannot tell.
int BytesWaiting(int fd) {
  int count = 0;
  return ::ioctl(fd, FIONREAD, &count) == 0 && count > 0 ? count : 0;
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
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return {-1, kAccessDenied};
  }
  return {fd, kNoError};
}

// The target's place is found and the target opened there; see
// replace_target.h.
IoResult LinuxFiles::Create(const uint8_t* name, int length, NameEncoding,
                            const FileIdentity& keep) {
  Path path(name, length);
  if (path.too_long) return OpenFailure(path.text, ENAMETOOLONG, true);
  return BeginReplacement(path.text, keep);
}

DosError LinuxFiles::Identify(int handle, FileIdentity& identity) {
  struct stat st;
  if (FstatRetrying(handle, st) != 0) return DosErrorFromErrno(errno, FileStep::kOpen);
  identity = IdentityOf(st);
  NoteKind(handle, !CanWait(handle, st), S_ISFIFO(st.st_mode));
  return kNoError;
}

void LinuxFiles::NoteKind(int handle, bool never_waits, bool pipe) {
  if (handle < 0 || handle >= kNotedHandles) return;
  uint64_t bit = uint64_t{1} << handle;
  never_waits_ = never_waits ? never_waits_ | bit : never_waits_ & ~bit;
  pipes_ = pipe ? pipes_ | bit : pipes_ & ~bit;
}

bool LinuxFiles::NeverWaits(int handle) const {
  return handle >= 0 && handle < kNotedHandles && (never_waits_ >> handle & 1) != 0;
}

bool LinuxFiles::IsPipe(int handle) const {
  return handle >= 0 && handle < kNotedHandles && (pipes_ >> handle & 1) != 0;
}

// /dev/tty has a device number of its own, so the device numbers cannot be
// compared: a handle is the terminal when it is the controlling terminal
// of this process's session, as /dev/tty always is.
bool LinuxFiles::IsTerminal(int handle) {
  if (handle < 0 || !::isatty(handle)) return false;
  pid_t session = ::tcgetsid(handle);
  return session >= 0 && session == ::getsid(0);
}

// A call that can wait waits in ppoll first, so that the termination or
// the Break ends the wait; a regular file is read and written at once, and
// the Break ends the run before its next block. A read that can wait asks
// how many bytes the handle holds and reads them down before it asks
// again, so that a pipe with data costs one more call a refill, not one a
// block.
IoResult LinuxFiles::Read(int handle, uint8_t* buffer, int capacity) {
  assert(capacity > 0);
  bool can_wait = !NeverWaits(handle);
  if (handle != waiting_handle_) {
    waiting_handle_ = handle;
    bytes_waiting_ = 0;
  }
  for (;;) {
    if (Stop stop = StopPending(); stop != Stop::kNone) return {0, kNoError, false, stop};
    if (can_wait && bytes_waiting_ == 0) {
      bytes_waiting_ = BytesWaiting(handle);
      Stop stop = bytes_waiting_ == 0 ? WaitUntilReady(handle, POLLIN) : Stop::kNone;
      if (stop != Stop::kNone) return {0, kNoError, false, stop};
    }
    ssize_t n = ::read(handle, buffer, static_cast<size_t>(capacity));
    if (n >= 0) {
      bytes_waiting_ = n < bytes_waiting_ ? bytes_waiting_ - static_cast<int>(n) : 0;
      return {static_cast<int>(n), kNoError};
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      return {0, DosErrorFromErrno(errno, FileStep::kRead)};
    }
  }
}

// A pipe that poll finds ready takes PIPE_BUF bytes without a wait, which
// spares the next writes the question. A pipe, terminal or device that
// takes part of the bytes gets the rest; a regular file that does is full.
// A write that takes nothing is never made again.
IoResult LinuxFiles::Write(int handle, const uint8_t* bytes, int count) {
  assert(count >= 0);
  bool can_wait = !NeverWaits(handle);
  if (handle != room_handle_) {
    room_handle_ = handle;
    room_ = 0;
  }
  int done = 0;
  while (done < count) {
    if (Stop stop = StopPending(); stop != Stop::kNone) return {done, kNoError, false, stop};
    if (can_wait && room_ < count - done) {
      if (Stop stop = WaitUntilReady(handle, POLLOUT); stop != Stop::kNone) {
        return {done, kNoError, false, stop};
      }
      room_ = IsPipe(handle) ? PIPE_BUF : 0;
    }
    ssize_t n = ::write(handle, bytes + done, static_cast<size_t>(count - done));
    room_ = n > 0 && n < room_ ? room_ - static_cast<int>(n) : 0;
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

// A regular file never waits: a call that a signal cut short, or that
// could not go on at once, is made again by Read, as it would have been.
IoResult ReadInLineFailed(FileHost& host, int handle, uint8_t* buffer, int capacity, int errnum) {
  if (errnum == EAGAIN || errnum == EWOULDBLOCK || errnum == EINTR) return host.Read(handle, buffer, capacity);
  return {0, DosErrorFromErrno(errnum, FileStep::kRead)};
}

// What Write does after its first call took fewer bytes than it was
// handed: a regular file that took none is full, one that took some keeps
// them and the line file reports the full disk; a file that is no longer a
// regular one gets the rest from Write, as a pipe or device would.
IoResult WriteInLineCut(FileHost& host, int handle, const uint8_t* bytes, int count, ssize_t took,
                        int errnum) {
  assert(took != count);
  if (took < 0) {
    if (errnum == EAGAIN || errnum == EWOULDBLOCK || errnum == EINTR) return host.Write(handle, bytes, count);
    return {0, DosErrorFromErrno(errnum, FileStep::kWrite)};
  }
  int done = static_cast<int>(took);
  bool regular = IsRegularFile(handle);
  if (took == 0) return {done, regular ? kDiskFull : kWriteFault};
  if (regular) return {done, kNoError};
  IoResult rest = host.Write(handle, bytes + done, count - done);
  rest.value += done;
  return rest;
}

bool LinuxFiles::HoldsMoreThanRead(int handle) {
  struct stat st;
  if (FstatRetrying(handle, st) != 0 || !S_ISREG(st.st_mode)) return false;
  off_t read_so_far = ::lseek(handle, 0, SEEK_CUR);
  return read_so_far >= 0 && read_so_far < st.st_size;
}

LeftBehind LinuxFiles::TargetLeftBehind() { return ReplacementLeftBehind(); }

const char* LinuxFiles::AttributeNotKept(int index) { return ReplacementAttributeNotKept(index); }

DosError LinuxFiles::Close(int handle, bool whole) {
  NoteKind(handle, false, false);
  if (handle == waiting_handle_) waiting_handle_ = -1;
  if (handle == room_handle_) room_handle_ = -1;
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
