#pragma once

namespace b3d::host {

/// Which platform the program is built for, for the few words and habits
/// that differ: the help text, and "/?" asking for it on Windows. The one
/// for this build is host::kPlatform, in host/platform.h.
enum class PlatformKind { kLinux, kWindows };

}  // namespace b3d::host
