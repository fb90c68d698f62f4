#pragma once

// The run's host, chosen by the platform: the only place above the two
// implementations that knows there are two.
#ifdef _WIN32
#include "host/win32/files.h"
#include "host/win32/folders.h"
#include "host/win32/terminal.h"
#else
#include "host/linux/files.h"
#include "host/linux/folders.h"
#include "host/linux/terminal.h"
#endif
#include "host/platform_kind.h"

namespace b3d::host {

/// What the run tells of the terminal when it cannot be opened.
struct TerminalFacts {
  bool is_console_window;  // a Windows console rather than a terminal
  const char* device;      // the name it was to be opened by
};

#ifdef _WIN32
using PlatformFolders = Win32Folders;
/// The longest full name the walk builds, in bytes with the NUL: 32767
/// UTF-16 units, each up to 3 bytes of UTF-8.
inline constexpr int kLongestPath = 32767 * 3 + 1;
using PlatformFiles = Win32Files;
using PlatformTerminal = Win32Terminal;
inline constexpr PlatformKind kPlatform = PlatformKind::kWindows;
inline constexpr TerminalFacts kPlatformTerminal = {true, "CONIN$"};
#else
using PlatformFolders = LinuxFolders;
/// PATH_MAX, with the NUL.
inline constexpr int kLongestPath = 4096;
using PlatformFiles = LinuxFiles;
using PlatformTerminal = LinuxTerminal;
inline constexpr PlatformKind kPlatform = PlatformKind::kLinux;
inline constexpr TerminalFacts kPlatformTerminal = {false, "/dev/tty"};
#endif

}  // namespace b3d::host
