#pragma once

#include <cstdint>

namespace b3d::host {

/// Writes to the standard output the process was started with, going on
/// after short writes; a failure loses the rest silently (there is no one
/// left to tell).
void WriteToStandardOutput(const uint8_t* bytes, int count);
void WriteToStandardError(const char* text);
/// Ends the process with `code` as its exit status, running nothing else.
[[noreturn]] void ExitProcess(uint8_t code);

}  // namespace b3d::host
