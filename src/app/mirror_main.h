#pragma once

#include <cstdint>

namespace b3d {

/// One run of the tool, from runtime start to its end. No arguments: the
/// dialogue, which reads no environment. Two names: the same conversion
/// without a dialogue. Returns the exit code; main ends the process with it.
uint8_t MirrorMain(int count, const char* const* arguments);

}  // namespace b3d
