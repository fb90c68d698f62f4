#pragma once

#include <cstdint>

namespace b3d::host {

/// The file step a platform failure happened in; some failures mean one
/// thing when a name is opened and another when data moves.
enum class FileStep : uint8_t { kOpen, kCreate, kRead, kWrite, kClose };

}  // namespace b3d::host
