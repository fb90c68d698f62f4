#pragma once

namespace b3d::host {

/// The command line as Windows hands it to wmain, in UTF-16, turned into
/// UTF-8 in storage of its own, so that names pass through the program's
/// byte texts unchanged. With any argument, the names the file services
/// are given from then on are taken as UTF-8.
const char* const* Utf8Arguments(int count, const wchar_t* const* arguments);

}  // namespace b3d::host
