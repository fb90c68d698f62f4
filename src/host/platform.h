#pragma once

// The run's host, chosen by the platform: the only place above the two
// implementations that knows there are two.
#ifdef _WIN32
#include "host/win32/win_console.h"
#include "host/win32/win_files.h"
#else
#include "host/posix_files.h"
#include "host/tty.h"
#endif

namespace b3d::host {

#ifdef _WIN32
using PlatformFiles = WinFiles;
using PlatformTerminal = WinConsole;
/// The one line on standard error when the dialogue has nowhere to run.
inline constexpr char kNoTerminalLine[] = "b3d-mirror: keine Konsole: CONIN$ lässt sich nicht öffnen\n";
#else
using PlatformFiles = PosixFiles;
using PlatformTerminal = Tty;
inline constexpr char kNoTerminalLine[] = "b3d-mirror: kein Terminal: /dev/tty lässt sich nicht öffnen\n";
#endif

}  // namespace b3d::host
