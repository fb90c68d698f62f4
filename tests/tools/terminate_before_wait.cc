// Preloaded into the program by the termination tests: raises SIGTERM in
// the program once, just before the first call that may wait for what
// B3D_TERMINATE_BEFORE names:
//   pipe   data from a pipe or FIFO: a read of one, or a poll that includes one;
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

void Terminate() {
  if (g_raised) return;
  g_raised = true;
  int saved_errno = errno;
  raise(SIGTERM);
  errno = saved_errno;
}

// A wait on a pipe, or any wait once a lock was refused.
void BeforeWait(bool on_pipe) {
  if ((g_watch == Watch::kPipe && on_pipe) || (g_watch == Watch::kLock && g_lock_refused)) {
    Terminate();
  }
}

bool IsPipe(int fd) {
  struct stat st;
  int saved_errno = errno;
  bool pipe = fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
  errno = saved_errno;
  return pipe;
}

bool IncludesPipe(const struct pollfd* fds, nfds_t count) {
  for (nfds_t i = 0; i < count; ++i) {
    if (IsPipe(fds[i].fd)) return true;
  }
  return false;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {
ssize_t read(int fd, void* buffer, size_t count) {
  static auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
  BeforeWait(g_watch == Watch::kPipe && IsPipe(fd));
  return next(fd, buffer, count);
}

int poll(struct pollfd* fds, nfds_t count, int timeout) {
  static auto next = Next<int (*)(struct pollfd*, nfds_t, int)>("poll");
  BeforeWait(g_watch == Watch::kPipe && IncludesPipe(fds, count));
  return next(fds, count, timeout);
}

int ppoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout, const sigset_t* mask) {
  static auto next =
      Next<int (*)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*)>("ppoll");
  BeforeWait(g_watch == Watch::kPipe && IncludesPipe(fds, count));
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
