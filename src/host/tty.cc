#include "host/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "host/signals.h"

namespace b3d::host {
namespace {

constexpr uint8_t kCtrlZ = 26;

struct termios ConsoleSettings(const struct termios& found) {
  struct termios s = found;
  s.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP |
                                      IGNBRK | PARMRK | INPCK);
  s.c_iflag |= BRKINT;
  s.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHOK | ECHONL | IEXTEN);
  s.c_lflag |= ISIG | NOFLSH;
  s.c_cc[VMIN] = 1;
  s.c_cc[VTIME] = 0;
  s.c_cc[VQUIT] = _POSIX_VDISABLE;
  s.c_cc[VSUSP] = _POSIX_VDISABLE;
  return s;
}

// The PC's console read through a handle: the terminal edits the line,
// Enter (CR) ends it and Ctrl-Z at its start is the end of the data.
struct termios FileReadSettings(const struct termios& console) {
  struct termios s = console;
  s.c_lflag |= ICANON | ECHO | ECHOE;
  s.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
  s.c_cc[VEOL] = '\r';
  s.c_cc[VEOF] = kCtrlZ;
  return s;
}

}  // namespace

bool Tty::Start() {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0 && fd <= 2) {
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    fd = moved;
  }
  if (fd < 0) return false;
  if (::tcgetattr(fd, &found_) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  console_ = ConsoleSettings(found_);
  SetSettings(console_);
  changed_ = true;
  return true;
}

void Tty::SetSettings(const struct termios& settings) {
  while (::tcsetattr(fd_, TCSADRAIN, &settings) != 0 && errno == EINTR) {
  }
}

void Tty::Restore() {
  if (!changed_) return;
  SetSettings(found_);
  changed_ = false;
}

ScreenSize Tty::Size() {
  struct winsize ws {};
  ScreenSize size;
  if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0) {
    size.columns = ws.ws_col;
    size.rows = ws.ws_row;
  }
  return size;
}

// A terminal without an erase key (stty erase undef) has only Ctrl-H.
uint8_t Tty::EraseCharacter() {
  cc_t erase = found_.c_cc[VERASE];
  return erase == _POSIX_VDISABLE ? 8 : erase;
}

void Tty::Write(const uint8_t* bytes, int count) {
  while (count > 0) {
    ssize_t n = ::write(fd_, bytes, static_cast<size_t>(count));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal is gone; nothing left to show it on
    bytes += n;
    count -= static_cast<int>(n);
  }
}

// The run's signals stay blocked from the check until ppoll waits with the
// mask in force before, so none can arrive unseen in between.
int Tty::ReadKeys(uint8_t* buffer, int capacity, int timeout_ms) {
  for (;;) {
    RunSignalsBlocked blocked;
    if (CtrlCSignalled()) ctrl_c_.OnCtrlC();
    if (BreakFlag()) return kBreak;
    struct pollfd wanted = {fd_, POLLIN, 0};
    struct timespec limit = {timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    int ready = ::ppoll(&wanted, 1, timeout_ms < 0 ? nullptr : &limit,
                        static_cast<const sigset_t*>(blocked.WaitMask()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return kTimedOut;
    ssize_t n = ready > 0 ? ::read(fd_, buffer, static_cast<size_t>(capacity)) : -1;
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // The terminal hung up: the same as the Ctrl-C a hangup signals.
    ctrl_c_.OnCtrlC();
  }
}

void Tty::DiscardTypedAhead() { ::tcflush(fd_, TCIFLUSH); }

bool Tty::BreakPending() { return BreakFlag(); }
void Tty::ClearBreak() { ClearBreakFlag(); }

// /dev/tty has a device number of its own, so the device numbers cannot be
// compared: a handle is this terminal when it is the controlling terminal
// of this process's session, as /dev/tty always is.
bool Tty::IsThisTerminal(int handle) {
  if (fd_ < 0 || handle < 0 || !::isatty(handle)) return false;
  pid_t session = ::tcgetsid(handle);
  return session >= 0 && session == ::getsid(0);
}

int Tty::ReadAsFile(uint8_t* buffer, int capacity) {
  SetSettings(FileReadSettings(console_));
  int got = -1;
  for (;;) {
    if (CtrlCSignalled() || BreakFlag()) break;
    ssize_t n = ::read(fd_, buffer, static_cast<size_t>(capacity - 1));
    if (n < 0 && errno == EINTR) continue;
    got = n < 0 ? 0 : static_cast<int>(n);
    break;
  }
  SetSettings(console_);
  if (got < 0) {
    if (BreakFlag()) {
      static const uint8_t kShown[] = {'^', 'C', '\r', '\n'};
      Write(kShown, sizeof kShown);
    }
    ctrl_c_.OnCtrlC();
  }
  if (got > 0 && buffer[got - 1] == '\r') {
    static const uint8_t kLineEnd[] = {'\r', '\n'};
    Write(kLineEnd, sizeof kLineEnd);  // Enter echoes as a line end
    buffer[got++] = '\n';
  } else if (got > 0 && got < capacity - 1 && buffer[got - 1] != '\n') {
    buffer[got++] = kCtrlZ;  // Ctrl-Z inside a line ends the data there
  }
  return got;
}

}  // namespace b3d::host
