// Preloaded into the program by the memory tests: every heap allocation
// made once the run has started writes one byte to the file named by
// B3D_ALLOC_LOG, so the file's length is their number. The run starts with
// its first sigaction (the runtime installs its handlers first of all);
// what the C and C++ runtimes allocate before main does not count. A write
// per allocation survives _exit, which skips every destructor.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);

namespace {
int g_log = -1;
bool g_run_started = false;

void Count() {
  if (g_log >= 0 && g_run_started) {
    ssize_t ignored = write(g_log, "a", 1);
    (void)ignored;
  }
}

__attribute__((constructor)) void OpenLog() {
  const char* path = getenv("B3D_ALLOC_LOG");
  if (path != nullptr) g_log = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // The log takes a descriptor above the ones the program opens itself.
  if (g_log >= 0) {
    int moved = fcntl(g_log, F_DUPFD_CLOEXEC, 100);
    close(g_log);
    g_log = moved;
  }
}
}  // namespace

int sigaction(int signo, const struct sigaction* action, struct sigaction* old) {
  using Sigaction = int (*)(int, const struct sigaction*, struct sigaction*);
  static Sigaction next = reinterpret_cast<Sigaction>(dlsym(RTLD_NEXT, "sigaction"));
  g_run_started = true;
  return next(signo, action, old);
}

void* malloc(size_t size) {
  Count();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  Count();
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
  Count();
  return __libc_realloc(pointer, size);
}
}
