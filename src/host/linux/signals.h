#pragma once

#include <signal.h>
#include <termios.h>

#include "host/signals.h"

namespace b3d::host {

// How the signals of a Linux terminal stand in for the PC's:
//   SIGINT          the Break: only sets its flag, which the console acts on
//                   at its own steps.
//   SIGTERM, SIGHUP the termination: the next host call returns it, or the
//                   one that is waiting.
//   SIGPIPE         ignored, so a closed pipe is a failed write (160).
//   SIGXFSZ         ignored, so a file size limit is a full disk (101).
//   SIGTSTP, SIGTTIN, SIGTTOU
//                   stops from outside: what was typed and not read is
//                   thrown away and the terminal is put back (in the
//                   foreground), then the process stops; on continuing the
//                   console takes over again at its next step.
//   SIGCONT, SIGWINCH
//                   only set a flag the console acts on.
//   every other signal whose default action ends the process
//                   what was typed and not read thrown away, CR LF when
//                   the cursor is not in the first column, the terminal's
//                   settings put back (all in the foreground), then the
//                   signal ends the process as it would have (raised again
//                   at the disposition found at start).
// Signals that were ignored at start stay ignored, the run's own excepted.
// None of the handlers restarts an interrupted call.

/// The settings that the handlers of the stopping and ending signals put
/// back on the terminal `fd` while the console's are in force; `found` must
/// stay valid until UnguardTerminal().
void GuardTerminal(int fd, const struct termios* found);
void UnguardTerminal();
/// Changes the settings that GuardTerminal() handed over, with no handler
/// reading them halfway.
void ReplaceGuardedSettings(struct termios* guarded, const struct termios& settings);
/// Where the terminal's cursor was left: an ending signal that finds it
/// beyond the first column writes CR LF first, so that the shell's prompt
/// has a line of its own.
void NoteCursorInFirstColumn(bool in_first_column);

/// Whether the process was continued, or the window resized, since the
/// last call; clears the flag.
bool TakeContinued();
bool TakeResized();
bool EventPending();

/// A signal set to hand to ppoll: the caller's mask with the run's signals
/// (and the continue and resize signals) blocked, so that none can slip in
/// between a check and the wait.
class RunSignalsBlocked {
 public:
  RunSignalsBlocked();
  ~RunSignalsBlocked();
  RunSignalsBlocked(const RunSignalsBlocked&) = delete;
  RunSignalsBlocked& operator=(const RunSignalsBlocked&) = delete;
  /// The mask to wait with: the one in force before.
  const sigset_t* WaitMask() const { return &previous_; }

 private:
  sigset_t previous_;
};

}  // namespace b3d::host
