#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace b3d::host {

/// `fd` moved to 3 or above, so that it never takes the place of a
/// standard handle the process was started without; -1 stays -1. A move
/// that fails gives -1 with the errno of its call.
inline int AboveStandardHandles(int fd) {
  if (fd < 0 || fd > 2) return fd;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  int saved_errno = errno;
  ::close(fd);
  errno = saved_errno;
  return moved;
}

}  // namespace b3d::host
