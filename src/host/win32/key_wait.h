#pragma once

namespace b3d::host {

/// The console event that ended the run, if any.
enum class EndingEvent { kNone, kClose, kLogoff, kShutdown };

/// What decides whether the program waits for a key before it ends.
struct EndFacts {
  bool dialogue = false;     // the dialogue ran; not the command-line form, --help or --version
  bool own_console = false;  // the console window is the program's alone and closes with it
  EndingEvent event = EndingEvent::kNone;
};

/// Started from Explorer, the window would close with the program and take
/// its last words along: after the dialogue it stays until a key is
/// pressed. Never in the command-line form, which a script, the Task
/// Scheduler or another program waits for, and never after the window was
/// closed or the user logs off or Windows shuts down: those end at once.
bool WaitsForKeyAtEnd(const EndFacts& facts);

/// A console of the program's own: GetConsoleProcessList counts this
/// process alone on it (`processes`), as when Explorer starts the program
/// for a drop, a double-click or a shortcut, or `start` does. In a console
/// that cmd or PowerShell shares it counts them too; with no console at
/// all it counts none. `wine_terminal`: under Wine, a console with a
/// window is the Unix terminal the program was started from, which the
/// shell shares though Wine counts the program alone.
bool ConsoleIsItsOwn(unsigned long processes, bool wine_terminal);

}  // namespace b3d::host
