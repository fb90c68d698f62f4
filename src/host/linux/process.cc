/*
 * Serves standard output, standard error and process exit by bare system calls, with every write
 * looping in WriteAll and nothing buffered here.
 */
#include "host/process.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/linux/process.h"

namespace b3d::host {

bool WriteAll(int fd, const uint8_t* bytes, int count) {
  while (count > 0) {
    ssize_t n = ::write(fd, bytes, static_cast<size_t>(count));
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure too: count is above 0 here, so trying again could loop
    // forever.
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<int>(n);
  }
  return true;
}

bool WriteToStandardOutput(const uint8_t* bytes, int count) { return WriteAll(1, bytes, count); }

bool WriteToStandardOutput(const char* text) {
  return WriteToStandardOutput(reinterpret_cast<const uint8_t*>(text), static_cast<int>(std::strlen(text)));
}

bool WriteToStandardError(const uint8_t* bytes, int count) { return WriteAll(2, bytes, count); }

bool WriteToStandardError(const char* text) {
  return WriteToStandardError(reinterpret_cast<const uint8_t*>(text), static_cast<int>(std::strlen(text)));
}

bool StandardErrorIsTerminal() { return ::isatty(2) == 1; }

int StandardErrorColumns() {
  struct winsize size {};
  // 0 means the width is unknown, as when standard error is a file or pipe.
  return ::ioctl(2, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

bool HasConsoleOfItsOwn() { return false; }

void WaitForKeyInOwnWindow() {}

// Skips atexit handlers, static destructors and the flush of stdio buffers.
void EndProcess(uint8_t code) { ::_exit(code); }

}  // namespace b3d::host
