#pragma once

#include <cstdint>

namespace b3d {

/// How the process is to end: with an exit code, or, for a walk over many
/// objects that an interrupt stopped, by that interrupt.
struct ProcessEnd {
  uint8_t exit_code = 0;
  bool by_interrupt = false;
};

/// One run of the tool, from runtime start to its end. No arguments: the
/// dialogue, which reads no environment. Two names: the same conversion
/// without a dialogue. Returns how the process ends; main ends it so.
ProcessEnd MirrorMain(int count, const char* const* arguments);

}  // namespace b3d
