#pragma once

namespace b3d::host {

// The handlers the run installs, on either platform; how each platform's
// events stand in for the PC's is told beside its implementation.

/// For the conversion without a dialogue: there is no terminal to put back,
/// so an interrupt ends the process by itself, at once, as it ends any
/// other program, also in a waiting open or read, once an unfinished
/// target is removed. On Linux SIGPIPE and SIGXFSZ are ignored, so that a
/// closed pipe fails the write (160) and a file-size limit too (101); every
/// other signal that ends a process still ends it by that signal, and one
/// ignored from the start (nohup, a background job) stays ignored. On Windows Ctrl-C and Ctrl-Break end it
/// with STATUS_CONTROL_C_EXIT, as they end Windows' own tools, and no disk
/// failure asks the user.
void InstallCommandLineDispositions();
/// For the forms that mirror many files: the interrupts (SIGINT, SIGTERM,
/// SIGHUP; Ctrl-C and Ctrl-Break on Windows) only set the termination, so
/// that the walk stops at once but can still say how far it came; the
/// file under way is then left as it was. Everything else as in
/// InstallCommandLineDispositions.
void InstallWalkDispositions();
/// After a walk an interrupt stopped: ends the process by that interrupt,
/// as the command-line form ends by it.
[[noreturn]] void EndByTheInterrupt();
/// Saves the dispositions the run replaces, then installs its own.
void InstallRunHandlers();
/// Puts the saved dispositions back, in the order they were saved.
void RestoreDispositions();
/// From here on no signal can cut the process short.
void BlockAllSignals();

/// The termination has come: the run is to end.
bool TerminationSignalled();
/// The Break is pending: the console is to carry it out.
bool BreakSignalled();
void ClearBreakSignal();

}  // namespace b3d::host
