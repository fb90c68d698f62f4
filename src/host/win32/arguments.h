#pragma once

namespace b3d::host {

/// The command line as Windows hands it to wmain, in UTF-16, turned into
/// UTF-8 in storage of its own, so that names pass through the program's
/// byte texts unchanged.
const char* const* Utf8Arguments(int count, const wchar_t* const* arguments);

/// Whether the program was given any argument: then the names the file
/// services are given are UTF-8, else code page 437 bytes as typed.
bool NamesFromCommandLine();

}  // namespace b3d::host
