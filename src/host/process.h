#pragma once

#include <cstdint>

namespace b3d::host {

/// Writes to the standard output the process was started with, going on
/// after short writes. False when a write failed: the rest is lost (the
/// caller may have no one left to tell).
bool WriteToStandardOutput(const uint8_t* bytes, int count);
bool WriteToStandardOutput(const char* text);
/// The same for the standard error the process was started with.
bool WriteToStandardError(const uint8_t* bytes, int count);
bool WriteToStandardError(const char* text);
/// Whether standard error is a terminal or console that a person watches.
bool StandardErrorIsTerminal();
/// The columns of the terminal or console window on standard error as it
/// is now, 0 where it tells none.
int StandardErrorColumns();
/// Whether the program has a console of its own, as Explorer gives it for
/// a drop, a double-click or a shortcut: never on Linux.
bool HasConsoleOfItsOwn();
/// Waits for a key in the program's own console window, so that what it
/// wrote there can be read before the window closes; returns at once where
/// no window shows it.
void WaitForKeyInOwnWindow();
/// Ends the process with `code` as its exit status, running nothing else.
[[noreturn]] void EndProcess(uint8_t code);

}  // namespace b3d::host
