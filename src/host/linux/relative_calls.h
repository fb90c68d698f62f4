#pragma once

// Calls relative to a folder's descriptor, as the target's replacement
// makes them.

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "host/linux/descriptors.h"
#include "host/signals.h"

namespace b3d::host {

// The descriptor, above the standard handles, or -1 with errno set. A call
// that a signal cut short is made again, unless the signal was the
// termination or the dialogue's Break: that one is left as EINTR, so that
// an open that waits (a FIFO no program reads yet) is left by either.
inline int OpenAt(int at, const char* name, int flags, mode_t mode = 0) {
  for (;;) {
    if (TerminationSignalled() || BreakSignalled()) {
      errno = EINTR;
      return -1;
    }
    int fd = ::openat(at, name, flags | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0 || errno != EINTR) return AboveStandardHandles(fd);
  }
}

inline int OpenFolder(int at, const char* name) { return OpenAt(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW); }

inline int StatAt(int at, const char* name, struct stat& st, int flags) {
  for (;;) {
    if (::fstatat(at, name, &st, flags) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

inline int StatOf(int fd, struct stat& st) { return StatAt(fd, "", st, AT_EMPTY_PATH); }

}  // namespace b3d::host
