// Shuts an ext4 file system down at once, as a power cut would: what its
// journal holds and has not written is lost (EXT4_IOC_SHUTDOWN without a
// flush of the log). Usage: shut_down MOUNTPOINT.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace {
// From the kernel's ext4 interface: _IOR('X', 125, __u32), and the flag
// that flushes nothing.
constexpr unsigned long kShutdown = _IOR('X', 125, uint32_t);
constexpr uint32_t kNoLogFlush = 2;
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: shut_down MOUNTPOINT\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY | O_DIRECTORY);
  uint32_t flags = kNoLogFlush;
  if (fd < 0 || ioctl(fd, kShutdown, &flags) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
