#pragma once

#include <cstdint>

namespace b3d {

/// The dialogue's conversion from two command-line names, without a
/// terminal: "-" is the standard handle. Returns the exit code: 0, or the
/// error number with one line on standard error.
uint8_t RunCommandLine(const char* source, const char* target);

}  // namespace b3d
