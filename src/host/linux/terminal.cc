#include "host/linux/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/linux/process.h"
#include "host/linux/signals.h"

namespace b3d::host {
namespace {

constexpr int kForegroundPollMs = 100;

long long MonotonicMs() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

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

bool SameSettings(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace

StartResult LinuxTerminal::Start() {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0 && fd <= 2) {
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    fd = moved;
  }
  if (fd < 0) return StartResult::kNoTerminal;
  fd_ = fd;
  if (!WaitForForeground()) return StartResult::kTerminated;
  if (::tcgetattr(fd_, &found_) != 0) {
    ::close(fd_);
    fd_ = -1;
    return StartResult::kNoTerminal;
  }
  console_ = ConsoleSettings(found_);
  GuardTerminal(fd_, &found_);
  SetSettings(console_);
  changed_ = true;
  int waiting = 0;
  typed_ahead_ = ::ioctl(fd_, FIONREAD, &waiting) == 0 ? waiting : 0;
  return StartResult::kStarted;
}

void LinuxTerminal::SetSettings(const struct termios& settings) {
  while (::tcsetattr(fd_, TCSADRAIN, &settings) != 0 && errno == EINTR) {
  }
}

bool LinuxTerminal::InForeground() { return ::tcgetpgrp(fd_) == ::getpgrp(); }

// In the background the terminal is the foreground's: its settings are
// whatever its shell put back when it took the terminal.
void LinuxTerminal::Restore() {
  if (!changed_) return;
  if (InForeground()) SetSettings(found_);
  UnguardTerminal();
  changed_ = false;
}

// Asks without touching the terminal: tcgetpgrp works from the background.
// False when the termination ended the wait, or a terminal that hung up
// meanwhile, as when its window is closed: that is the end a hangup
// signals, also where the shell passes no SIGHUP on to its jobs.
bool LinuxTerminal::WaitForForeground() {
  for (;;) {
    RunSignalsBlocked blocked;
    if (TerminationSignalled()) return false;
    pid_t foreground = ::tcgetpgrp(fd_);
    if (foreground < 0 && errno == EIO) return false;
    if (foreground < 0 || foreground == ::getpgrp()) return true;
    struct timespec pause = {0, kForegroundPollMs * 1000000L};
    ::ppoll(nullptr, 0, &pause, blocked.WaitMask());
  }
}

// The settings now in force are the ones to put back, unless they are still
// the console's (a continue without a stop, or a shell that left them).
Stop LinuxTerminal::Resume() {
  if (!changed_) return Stop::kNone;
  if (!WaitForForeground()) return Stop::kTermination;
  struct termios now;
  if (::tcgetattr(fd_, &now) == 0 && !SameSettings(now, console_)) {
    ReplaceGuardedSettings(&found_, now);
    console_ = ConsoleSettings(found_);
  }
  SetSettings(console_);
  return Stop::kNone;
}

ScreenSize LinuxTerminal::Size() {
  struct winsize ws {};
  ScreenSize size;
  if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0) {
    size.columns = ws.ws_col;
    size.rows = ws.ws_row;
  }
  return size;
}

// A terminal without an erase key (stty erase undef) has only Ctrl-H.
uint8_t LinuxTerminal::EraseCharacter() {
  cc_t erase = found_.c_cc[VERASE];
  return erase == _POSIX_VDISABLE ? 8 : erase;
}

int LinuxTerminal::TypedAhead() { return typed_ahead_; }

// A terminal that is gone leaves nothing to show the rest on.
void LinuxTerminal::Write(const uint8_t* bytes, int count) { WriteAll(fd_, bytes, count); }

// An ending signal needs to know, with nothing else to ask.
void LinuxTerminal::NoteCursor(bool in_first_column) {
  NoteCursorInFirstColumn(in_first_column);
}

// The run's signals stay blocked from the check until ppoll waits with the
// mask in force before, so none can arrive unseen in between.
int LinuxTerminal::ReadKeys(uint8_t* buffer, int capacity, int timeout_ms) {
  for (;;) {
    RunSignalsBlocked blocked;
    if (TerminationSignalled()) return kTerminated;
    if (BreakSignalled()) return kBreak;
    if (EventPending()) return kEvent;
    struct pollfd wanted = {fd_, POLLIN, 0};
    struct timespec limit = {timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    int ready = ::ppoll(&wanted, 1, timeout_ms < 0 ? nullptr : &limit,
                        blocked.WaitMask());
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return kTimedOut;
    ssize_t n = ready > 0 ? ::read(fd_, buffer, static_cast<size_t>(capacity)) : -1;
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // The terminal hung up: the same as the termination a hangup signals.
    return kTerminated;
  }
}

// A terminal that hung up counts too: the read that follows tells.
bool LinuxTerminal::KeysWaiting() {
  struct pollfd wanted = {fd_, POLLIN, 0};
  int ready;
  while ((ready = ::poll(&wanted, 1, 0)) < 0 && errno == EINTR) {
  }
  return ready > 0;
}

unsigned LinuxTerminal::TakeEvents() {
  unsigned events = 0;
  if (TakeContinued()) events |= kContinued;
  if (TakeResized()) events |= kResized;
  return events;
}

void LinuxTerminal::DiscardTypedAhead() {
  if (InForeground()) ::tcflush(fd_, TCIFLUSH);
}

// Signals that come meanwhile (a Break, a resize, the termination) begin
// the quiet anew; their flags stay for the console. In the background the
// terminal's input is the foreground's, and reading it would stop the
// program.
Stop LinuxTerminal::DiscardPaste(int quiet_ms, int limit_ms) {
  if (!InForeground()) return TerminationSignalled() ? Stop::kTermination : Stop::kNone;
  const long long end = MonotonicMs() + limit_ms;
  for (long long left; (left = end - MonotonicMs()) > 0;) {
    RunSignalsBlocked blocked;
    long long wait = left < quiet_ms ? left : quiet_ms;
    struct pollfd wanted = {fd_, POLLIN, 0};
    struct timespec limit = {static_cast<time_t>(wait / 1000), static_cast<long>(wait % 1000) * 1000000L};
    int ready = ::ppoll(&wanted, 1, &limit, blocked.WaitMask());
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) break;
    uint8_t thrown_away[4096];
    ssize_t n = ready > 0 ? ::read(fd_, thrown_away, sizeof thrown_away) : -1;
    if (n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN))) continue;
    return Stop::kTermination;  // the terminal hung up
  }
  DiscardTypedAhead();
  return TerminationSignalled() ? Stop::kTermination : Stop::kNone;
}

bool LinuxTerminal::BreakPending() { return BreakSignalled(); }
void LinuxTerminal::ClearBreak() { ClearBreakSignal(); }
bool LinuxTerminal::TerminationPending() { return TerminationSignalled(); }

}  // namespace b3d::host
