#include "host/posix/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "host/posix/errors.h"
#include "host/posix/signals.h"

namespace b3d::host {
namespace {

// A name as the platform takes it: NUL-terminated, used whole. One longer
// than the platform takes is refused by it, never cut here.
struct Path {
  char text[PATH_MAX + 1];
  bool too_long = false;
  Path(const uint8_t* name, int length) {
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

// A descriptor below 3 would take the place of a standard handle the
// process was started without.
int AboveStandardHandles(int fd) {
  if (fd < 0 || fd > 2) return fd;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  int saved_errno = errno;
  ::close(fd);
  errno = saved_errno;
  return moved;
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

IoResult OpenFailure(const char* path, int errnum, bool creating) {
  if (errnum == EINTR) return kTerminated;
  if (errnum == ENOENT && DirectoryPartMissing(path)) errnum = ENOTDIR;
  return {-1, DosErrorFromErrno(errnum, creating ? FileStep::kCreate : FileStep::kOpen)};
}

IoResult Refuse(int fd, bool kept = false) {
  ::close(fd);
  return {-1, kAccessDenied, kept};
}

}  // namespace

IoResult PosixFiles::OpenForReading(const uint8_t* name, int length) {
  Path path(name, length);
  if (path.too_long) return OpenFailure(path.text, ENAMETOOLONG, false);
  int fd = OpenRetrying(path.text, O_RDONLY);
  if (fd < 0) return OpenFailure(path.text, errno, false);
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) return Refuse(fd);
  return {fd, kNoError};
}

// The file is opened without cutting it, looked at, and only then cut, so
// that a refused target stays exactly as it was.
IoResult PosixFiles::Create(const uint8_t* name, int length, const FileIdentity& keep) {
  Path path(name, length);
  if (path.too_long) return OpenFailure(path.text, ENAMETOOLONG, true);
  bool created = true;
  int fd = OpenRetrying(path.text, O_WRONLY | O_CREAT | O_EXCL);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = OpenRetrying(path.text, O_WRONLY | O_CREAT);
  }
  if (fd < 0) return OpenFailure(path.text, errno, true);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int saved_errno = errno;
    ::close(fd);
    return {-1, DosErrorFromErrno(saved_errno, FileStep::kCreate)};
  }
  if (SameRegularFile(IdentityOf(st), keep)) return Refuse(fd, true);
  if (!created && ReadOnly(st)) return Refuse(fd);
  if (S_ISREG(st.st_mode) && st.st_size != 0 && ::ftruncate(fd, 0) != 0) {
    int saved_errno = errno;
    ::close(fd);
    return {-1, DosErrorFromErrno(saved_errno, FileStep::kCreate)};
  }
  return {fd, kNoError};
}

DosError PosixFiles::Identify(int handle, FileIdentity& identity) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return DosErrorFromErrno(errno, FileStep::kOpen);
  identity = IdentityOf(st);
  return kNoError;
}

// /dev/tty has a device number of its own, so the device numbers cannot be
// compared: a handle is the terminal when it is the controlling terminal
// of this process's session, as /dev/tty always is.
bool PosixFiles::IsTerminal(int handle) {
  if (handle < 0 || !::isatty(handle)) return false;
  pid_t session = ::tcgetsid(handle);
  return session >= 0 && session == ::getsid(0);
}

IoResult PosixFiles::Read(int handle, uint8_t* buffer, int capacity) {
  for (;;) {
    if (TerminationSignalled()) return kTerminated;
    ssize_t n = ::read(handle, buffer, static_cast<size_t>(capacity));
    if (n >= 0) return {static_cast<int>(n), kNoError};
    if (errno != EINTR) return {0, DosErrorFromErrno(errno, FileStep::kRead)};
  }
}

IoResult PosixFiles::Write(int handle, const uint8_t* bytes, int count) {
  int done = 0;
  do {
    if (TerminationSignalled()) return kTerminated;
    unsigned signals_before = SignalsSeen();
    ssize_t n = ::write(handle, bytes + done, static_cast<size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return {done, DosErrorFromErrno(errno, FileStep::kWrite)};
    }
    done += static_cast<int>(n);
    // A short write that no signal explains is the platform's answer.
    if (done < count && SignalsSeen() == signals_before) break;
  } while (done < count);
  return {done, kNoError};
}

// Never made again: on Linux the descriptor is gone after any close.
DosError PosixFiles::Close(int handle) {
  return ::close(handle) == 0 ? kNoError : DosErrorFromErrno(errno, FileStep::kClose);
}

}  // namespace b3d::host
