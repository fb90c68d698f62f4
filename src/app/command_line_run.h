#pragma once

namespace b3d {

/// The dialogue's conversion from two command-line names, without a
/// terminal: "-" is the standard handle. Ends the process: 0, or the error
/// number with one line on standard error.
[[noreturn]] void RunCommandLine(const char* source, const char* target);

}  // namespace b3d
