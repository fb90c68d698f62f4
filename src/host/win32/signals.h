#pragma once

#include "host/win32/key_wait.h"

namespace b3d::host {

// How the console's control events stand in for the PC's keys:
//   CTRL_C_EVENT, CTRL_BREAK_EVENT   the Break: only set its flag, which
//                                    the console acts on at its own steps
//                                    (a typed Ctrl-C is one too).
//   CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT
//                                    the termination: the next host call
//                                    returns it, or the one that is
//                                    waiting; the main thread then ends
//                                    the process.
// The handler runs on a thread of its own. It sets flags, signals the wake
// event and cancels the main thread's waiting read of a file (for the
// first kind only while the Break is not carried out); it never touches
// the console.

/// Signalled, and left signalled, when either flag is set: the key source
/// waits on it beside the console's input.
void* WakeEvent();

/// The handler, as the console calls it on its own thread; returns whether
/// the event was the run's to handle. For the second kind it never returns.
int OnControlEvent(unsigned long event);

/// Whether the main thread waits in a read or write of a file that can
/// wait (not a disk file), set around each: the dialogue's Break then
/// cancels that call, so that a source that blocks (a quiet serial line, a
/// pipe) is left as a prompt is. Meanwhile the console's input is
/// processed, so that a typed Ctrl-C is a control event, the Break, too.
void NoteFileWait(bool waiting);
/// The dialogue's console input and the mode it keeps it in, or null once
/// the console puts its mode back.
void NoteConsoleInput(void* input, unsigned long mode);

/// A Ctrl-C typed as a key (processed input off) is the break too.
void NoteTypedBreak();

/// Without the dialogue: ends the process as Ctrl-C and Ctrl-Break end it.
[[noreturn]] void EndForCommandLineBreak();
/// Without the dialogue: waits at most `ms` milliseconds for Ctrl-C or
/// Ctrl-Break; whether one has come. Never with the dialogue, whose Break the
/// console carries out.
bool WaitForCommandLineBreak(unsigned long ms);

/// Whether the dialogue's handlers were installed, at any time of the run.
bool DialogueRan();
/// The close, logoff or shutdown event that came, if one did.
EndingEvent EndingEventReceived();

}  // namespace b3d::host
