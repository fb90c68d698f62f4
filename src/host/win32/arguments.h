#pragma once

namespace b3d::host {

/// The command line as Windows hands it to wmain, in UTF-16, turned into
/// UTF-8 in storage of its own, so that names pass through the program's
/// byte texts unchanged; a name from it is bound as NameEncoding::kUtf8.
const char* const* Utf8Arguments(int count, const wchar_t* const* arguments);

}  // namespace b3d::host
