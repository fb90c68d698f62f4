#pragma once

namespace b3d {

/// One run of the tool, from runtime start to the end of the process. No
/// arguments: the dialogue, which reads no environment. Two names: the same
/// conversion without a dialogue. Never returns.
[[noreturn]] void MirrorMain(int count, const char* const* arguments);

}  // namespace b3d
