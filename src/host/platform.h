#pragma once

// The run's host, chosen by the platform: the only place above the two
// implementations that knows there are two.
#ifdef _WIN32
#include "host/win32/files.h"
#include "host/win32/terminal.h"
#else
#include "host/posix/files.h"
#include "host/posix/terminal.h"
#endif

namespace b3d::host {

#ifdef _WIN32
using PlatformFiles = Win32Files;
using PlatformTerminal = Win32Terminal;
#else
using PlatformFiles = PosixFiles;
using PlatformTerminal = PosixTerminal;
#endif

}  // namespace b3d::host
