#include "host/linux/signals.h"

#include <signal.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "host/linux/replace_target.h"

namespace b3d::host {
namespace {

volatile std::sig_atomic_t g_break = 0;
volatile std::sig_atomic_t g_termination = 0;
volatile std::sig_atomic_t g_continued = 0;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_guarded_fd = -1;
volatile std::sig_atomic_t g_cursor_off_first_column = 0;
const struct termios* volatile g_guarded_settings = nullptr;

constexpr int kRunSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGCONT, SIGWINCH};
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
// Whose default action ends the process; the real-time ones are added.
constexpr int kEndingSignals[] = {SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                  SIGXCPU, SIGPWR,    SIGSYS,  SIGTRAP, SIGIO,     SIGSTKFLT,
                                  SIGSEGV, SIGBUS,    SIGFPE,  SIGILL,  SIGABRT};

struct sigaction g_saved[NSIG];
int g_order[NSIG];  // the signals replaced, in the order they were
int g_replaced_count = 0;

// A stack of its own, so that a stack overflow can still put the terminal back.
alignas(16) unsigned char g_alternate_stack[64 * 1024];

void OnBreak(int) {
  g_break = 1;
}

void OnTermination(int) {
  g_termination = 1;
}

// Which interrupt stopped a walk.
volatile std::sig_atomic_t g_walk_interrupt = 0;

void OnWalkInterrupt(int signo) {
  if (g_walk_interrupt == 0) g_walk_interrupt = signo;
  g_termination = 1;
}

void OnContinued(int) {
  g_continued = 1;
}

void OnResized(int) {
  g_resized = 1;
}

// Async-signal-safe: only tcgetpgrp, getpgrp, write, tcflush and tcsetattr.
// What was typed and not read (keys typed during the conversion, the rest
// of a paste) goes first, so that none of it reaches the shell. In the
// background the terminal belongs to someone else and is left alone. A
// terminal that takes no line end is gone, and has no settings to put back.
void PutTerminalBack(bool end_line) {
  int fd = g_guarded_fd;
  const struct termios* settings = g_guarded_settings;
  if (fd < 0 || settings == nullptr) return;
  if (::tcgetpgrp(fd) != ::getpgrp()) return;
  ::tcflush(fd, TCIFLUSH);
  if (end_line && g_cursor_off_first_column != 0 && ::write(fd, "\r\n", 2) != 2) return;
  ::tcsetattr(fd, TCSADRAIN, settings);
}

void Unblock(int signo) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signo);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void OnEnding(int signo) {
  RemoveReplacementNow();
  PutTerminalBack(true);
  sigaction(signo, &g_saved[signo], nullptr);
  Unblock(signo);
  ::raise(signo);
  // A fault raised by the hardware comes back when the handler returns, now
  // at the disposition found at start.
}

// Stops at the default action, then takes over again: the console sees the
// continue at its next step.
void OnStop(int signo) {
  int saved_errno = errno;
  PutTerminalBack(false);
  struct sigaction stop {}, mine {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(signo, &stop, &mine);
  Unblock(signo);
  ::raise(signo);
  sigaction(signo, &mine, nullptr);
  g_continued = 1;
  errno = saved_errno;
}

void Replace(int signo, void (*handler)(int), bool block_all, int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  if (block_all) {
    sigfillset(&action.sa_mask);
  } else {
    sigemptyset(&action.sa_mask);
    for (int s : kRunSignals) sigaddset(&action.sa_mask, s);
  }
  action.sa_flags = flags;  // no SA_RESTART: a waiting call must return EINTR
  action.sa_handler = handler;
  if (sigaction(signo, &action, &g_saved[signo]) != 0) return;
  assert(g_replaced_count < NSIG);
  g_order[g_replaced_count++] = signo;
}

bool IgnoredAtStart(int signo) {
  struct sigaction found;
  return sigaction(signo, nullptr, &found) == 0 && found.sa_handler == SIG_IGN;
}

void ReplaceUnlessIgnored(int signo, void (*handler)(int), bool block_all, int flags) {
  if (!IgnoredAtStart(signo)) Replace(signo, handler, block_all, flags);
}

void InstallAlternateStack() {
  stack_t stack {};
  stack.ss_sp = g_alternate_stack;
  stack.ss_size = sizeof g_alternate_stack;
  sigaltstack(&stack, nullptr);
}

sigset_t RunSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kRunSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

// Each run installs its handlers once and puts the dispositions back at its
// end: installed twice, the second would save the first's handlers as the
// dispositions found at start.
void InstallRunHandlers() {
  assert(g_replaced_count == 0);
  Replace(SIGINT, OnBreak, false, 0);
  Replace(SIGTERM, OnTermination, false, 0);
  Replace(SIGHUP, OnTermination, false, 0);
  Replace(SIGPIPE, SIG_IGN, false, 0);
  Replace(SIGXFSZ, SIG_IGN, false, 0);
  Replace(SIGCONT, OnContinued, false, 0);
  Replace(SIGWINCH, OnResized, false, 0);
  for (int s : kStopSignals) ReplaceUnlessIgnored(s, OnStop, false, 0);
  InstallAlternateStack();
  for (int s : kEndingSignals) ReplaceUnlessIgnored(s, OnEnding, true, SA_ONSTACK);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) ReplaceUnlessIgnored(s, OnEnding, true, SA_ONSTACK);
}

void RestoreDispositions() {
  for (int i = 0; i < g_replaced_count; ++i) {
    int signo = g_order[i];
    sigaction(signo, &g_saved[signo], nullptr);
  }
  g_replaced_count = 0;
}

void BlockAllSignals() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, nullptr);
}

void GuardTerminal(int fd, const struct termios* found) {
  g_guarded_settings = found;
  g_guarded_fd = fd;
}

void UnguardTerminal() { g_guarded_fd = -1; }

void NoteCursorInFirstColumn(bool in_first_column) {
  g_cursor_off_first_column = in_first_column ? 0 : 1;
}

void ReplaceGuardedSettings(struct termios* guarded, const struct termios& settings) {
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  *guarded = settings;
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

// Without the dialogue the interrupts end the process as the other ending
// signals do, by the signal, once the unfinished target is removed.
void InstallCommandLineDispositions() {
  assert(g_replaced_count == 0);
  Replace(SIGPIPE, SIG_IGN, false, 0);
  Replace(SIGXFSZ, SIG_IGN, false, 0);
  InstallAlternateStack();
  for (int s : kInterrupts) ReplaceUnlessIgnored(s, OnEnding, true, SA_ONSTACK);
  for (int s : kEndingSignals) ReplaceUnlessIgnored(s, OnEnding, true, SA_ONSTACK);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) ReplaceUnlessIgnored(s, OnEnding, true, SA_ONSTACK);
}

// The interrupts set the termination, which every host call then returns.
void InstallWalkDispositions() {
  Replace(SIGPIPE, SIG_IGN, false, 0);
  Replace(SIGXFSZ, SIG_IGN, false, 0);
  InstallAlternateStack();
  for (int s : kInterrupts) ReplaceUnlessIgnored(s, OnWalkInterrupt, false, 0);
  for (int s : kEndingSignals) ReplaceUnlessIgnored(s, OnEnding, true, SA_ONSTACK);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) ReplaceUnlessIgnored(s, OnEnding, true, SA_ONSTACK);
}

void EndByTheInterrupt() {
  int signo = g_walk_interrupt != 0 ? g_walk_interrupt : SIGTERM;
  RemoveReplacementNow();
  signal(signo, SIG_DFL);
  Unblock(signo);
  ::raise(signo);
  ::_exit(128 + signo);  // not reached: the signal ends the process
}

bool TerminationSignalled() { return g_termination != 0; }
bool BreakSignalled() { return g_break != 0; }
void ClearBreakSignal() { g_break = 0; }

bool TakeContinued() {
  if (g_continued == 0) return false;
  g_continued = 0;
  return true;
}

bool TakeResized() {
  if (g_resized == 0) return false;
  g_resized = 0;
  return true;
}

bool EventPending() { return g_continued != 0 || g_resized != 0; }

RunSignalsBlocked::RunSignalsBlocked() {
  sigset_t run = RunSignalSet();
  sigprocmask(SIG_BLOCK, &run, &previous_);
}

RunSignalsBlocked::~RunSignalsBlocked() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace b3d::host
