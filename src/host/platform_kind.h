#pragma once

namespace b3d::host {

/// Which platform the program is built for, for the few words and habits
/// that differ: the help text, and "/?" asking for it on Windows.
enum class PlatformKind { kPosix, kWindows };

#ifdef _WIN32
inline constexpr PlatformKind kPlatform = PlatformKind::kWindows;
#else
inline constexpr PlatformKind kPlatform = PlatformKind::kPosix;
#endif

}  // namespace b3d::host
