// Preloaded into the program by the termination tests: raises SIGTERM in
// the program once, just before the first call that would wait for what
// B3D_TERMINATE_BEFORE names:
//   pipe   a pipe or FIFO: a read of one that has no data, a write to one
//          that has no room for its bytes, or a poll that includes one and
//          finds none ready;
//   lock   a lock another process holds: any call that may wait, once a try
//          for a lock was refused.
// The signal then lands after the program's last look at its flags and
// before its wait begins, as an unlucky SIGTERM from outside may. A program
// that waits under a signal mask still sees it; one that does not waits on.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

enum class Watch { kNothing, kPipe, kLock };

Watch g_watch = Watch::kNothing;
bool g_lock_refused = false;
bool g_raised = false;

__attribute__((constructor)) void ReadWatch() {
  const char* what = getenv("B3D_TERMINATE_BEFORE");
  if (what == nullptr) return;
  if (std::strcmp(what, "pipe") == 0) g_watch = Watch::kPipe;
  if (std::strcmp(what, "lock") == 0) g_watch = Watch::kLock;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int RealPoll(struct pollfd* fds, nfds_t count, int timeout) {
  static auto next = Next<int (*)(struct pollfd*, nfds_t, int)>("poll");
  return next(fds, count, timeout);
}

void Terminate() {
  if (g_raised) return;
  g_raised = true;
  raise(SIGTERM);
}

bool IsPipe(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

// Whether a call on `fds` would wait: none of them is ready now.
bool WouldWait(const struct pollfd* fds, nfds_t count) {
  bool pipe = false;
  for (nfds_t i = 0; i < count; ++i) pipe = pipe || IsPipe(fds[i].fd);
  if (!pipe) return false;
  struct pollfd copy[8];
  if (count > 8) return false;
  std::memcpy(copy, fds, count * sizeof *fds);
  return RealPoll(copy, count, 0) == 0;
}

bool WouldWait(int fd, short events) {
  struct pollfd wanted = {fd, events, 0};
  return WouldWait(&wanted, 1);
}

// Whether a write of `count` bytes to `fd` would wait: a pipe holds more
// than its size allows. Exact for a pipe of one page (F_SETPIPE_SZ), whose
// one buffer a write fills up before it waits.
bool WriteWouldWait(int fd, size_t count) {
  if (!IsPipe(fd)) return false;
  int held = 0;
  int size = fcntl(fd, F_GETPIPE_SZ);
  return ioctl(fd, FIONREAD, &held) == 0 && size > 0 && static_cast<size_t>(held) + count > static_cast<size_t>(size);
}

// Before a call that may wait: `pipe_wait` tells whether it would wait for
// a pipe; any call may wait for a lock.
void BeforeWait(bool pipe_wait) {
  int saved_errno = errno;
  if ((g_watch == Watch::kPipe && pipe_wait) || (g_watch == Watch::kLock && g_lock_refused)) {
    Terminate();
  }
  errno = saved_errno;
}

}  // namespace

extern "C" {
ssize_t read(int fd, void* buffer, size_t count) {
  static auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
  BeforeWait(g_watch == Watch::kPipe && WouldWait(fd, POLLIN));
  return next(fd, buffer, count);
}

ssize_t write(int fd, const void* bytes, size_t count) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  BeforeWait(g_watch == Watch::kPipe && WriteWouldWait(fd, count));
  return next(fd, bytes, count);
}

int poll(struct pollfd* fds, nfds_t count, int timeout) {
  BeforeWait(g_watch == Watch::kPipe && WouldWait(fds, count));
  return RealPoll(fds, count, timeout);
}

int ppoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout, const sigset_t* mask) {
  static auto next =
      Next<int (*)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*)>("ppoll");
  BeforeWait(g_watch == Watch::kPipe && WouldWait(fds, count));
  return next(fds, count, timeout, mask);
}

int nanosleep(const struct timespec* wanted, struct timespec* left) {
  static auto next = Next<int (*)(const struct timespec*, struct timespec*)>("nanosleep");
  BeforeWait(false);
  return next(wanted, left);
}

int flock(int fd, int operation) {
  static auto next = Next<int (*)(int, int)>("flock");
  BeforeWait(false);
  int result = next(fd, operation);
  if (result != 0 && errno == EWOULDBLOCK) g_lock_refused = true;
  return result;
}
}
