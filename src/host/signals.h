#pragma once

namespace b3d::host {

// How the signals of a Linux terminal stand in for the PC's:
//   SIGINT          Ctrl-Break: only sets the break flag, which the console
//                   acts on at its own steps.
//   SIGTERM, SIGHUP the Ctrl-C the platform signals: the run ends at the next
//                   host call, or at once when one is waiting.
//   SIGPIPE         ignored, so a closed pipe is a failed write.
// All handlers only set flags; none restarts an interrupted call.

/// Saves the dispositions the run replaces, then installs its own.
void InstallRunHandlers();
/// Puts the saved dispositions back, in the order they were saved.
void RestoreDispositions();
/// From here on no signal can cut the process short.
void BlockAllSignals();

bool CtrlCSignalled();
bool BreakFlag();
void ClearBreakFlag();
/// Counts every signal the handlers have seen, so that a call cut short can
/// tell a signal's doing from the platform's.
unsigned SignalsSeen();

/// A signal set to hand to ppoll: the caller's mask with the run's signals
/// blocked, so that none can slip in between a check and the wait.
class RunSignalsBlocked {
 public:
  RunSignalsBlocked();
  ~RunSignalsBlocked();
  RunSignalsBlocked(const RunSignalsBlocked&) = delete;
  RunSignalsBlocked& operator=(const RunSignalsBlocked&) = delete;
  /// The mask to wait with: the one in force before.
  const void* WaitMask() const { return &previous_; }

 private:
  alignas(8) unsigned char previous_[128];  // a sigset_t
};

}  // namespace b3d::host
