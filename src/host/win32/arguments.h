#pragma once

#include <cstdint>

namespace b3d::host {

/// The command line as Windows hands it to wmain, in UTF-16, turned into
/// UTF-8 in storage of its own, so that names pass through the program's
/// byte texts unchanged.
const char* const* Utf8Arguments(int count, const wchar_t* const* arguments);

/// Whether `name` is one of those arguments: a name from the command line,
/// in UTF-8. Any other name was typed in the dialogue, in code page 437,
/// also when the program was started with "--" and nothing else.
bool IsCommandLineName(const uint8_t* name);

}  // namespace b3d::host
