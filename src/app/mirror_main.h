#pragma once

namespace b3d {

/// One run of the tool, from runtime start to the end of the process. Reads
/// no argument and no environment; never returns.
[[noreturn]] void MirrorMain();

}  // namespace b3d
