/*
 * Turns SIGINT, SIGTERM and SIGHUP into flags for the run to poll, and ignores SIGPIPE.
 * InstallRunHandlers saves the dispositions it replaces, and RestoreDispositions puts them back.
 * Holding a RunSignalsBlocked across a flag check keeps these signals pending until the mask is
 * lifted.
 */
#include "host/signals.h"

#include <signal.h>

#include <csignal>
#include <cstring>

namespace b3d::host {
namespace {

// The casts to sigset_t below need previous_ to hold a whole one.
static_assert(sizeof(sigset_t) <= 128);

volatile std::sig_atomic_t g_break = 0;
volatile std::sig_atomic_t g_ctrl_c = 0;
volatile std::sig_atomic_t g_seen = 0;

constexpr int kRunSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int kRunSignalCount = sizeof(kRunSignals) / sizeof(kRunSignals[0]);
struct sigaction g_saved[kRunSignalCount];
bool g_installed = false;

void OnBreak(int) {
  g_break = 1;
  // Each handler masks the other's signals, so neither can interrupt this read and write and lose
  // a count.
  g_seen = g_seen + 1;
}

void OnCtrlC(int) {
  g_ctrl_c = 1;
  g_seen = g_seen + 1;
}

void HandlerFor(int signo, struct sigaction& action) {
  std::memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  for (int s : kRunSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = 0;  // no SA_RESTART: a waiting call must return EINTR
  if (signo == SIGPIPE) {
    // A write to a closed pipe then fails with EPIPE instead of ending the process.
    action.sa_handler = SIG_IGN;
  } else if (signo == SIGINT) {
    action.sa_handler = OnBreak;
  } else {
    action.sa_handler = OnCtrlC;
  }
}

sigset_t RunSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kRunSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

void InstallRunHandlers() {
  for (int i = 0; i < kRunSignalCount; ++i) {
    struct sigaction action;
    HandlerFor(kRunSignals[i], action);
    sigaction(kRunSignals[i], &action, &g_saved[i]);
  }
  g_installed = true;
}

void RestoreDispositions() {
  // Without an install, g_saved is still zeroed and would set default actions.
  if (!g_installed) return;
  for (int i = 0; i < kRunSignalCount; ++i) sigaction(kRunSignals[i], &g_saved[i], nullptr);
  g_installed = false;
}

void BlockAllSignals() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, nullptr);
}

bool CtrlCSignalled() { return g_ctrl_c != 0; }
bool BreakFlag() { return g_break != 0; }
void ClearBreakFlag() { g_break = 0; }
unsigned SignalsSeen() { return static_cast<unsigned>(g_seen); }

RunSignalsBlocked::RunSignalsBlocked() {
  sigset_t run = RunSignalSet();
  sigprocmask(SIG_BLOCK, &run, reinterpret_cast<sigset_t*>(previous_));
}

RunSignalsBlocked::~RunSignalsBlocked() {
  // Restores the whole mask, so signals blocked beforehand stay blocked and nested objects work.
  sigprocmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(previous_), nullptr);
}

}  // namespace b3d::host
