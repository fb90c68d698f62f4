#pragma once

#include <cstdint>

namespace b3d::host {

/// What ends the run early without a report, as the call that met it
/// returns it, up to the run, which ends in one place with 255.
enum class Stop : uint8_t {
  kNone,
  /// The Break: the Ctrl-C key, SIGINT, Ctrl-Break. The console carries it
  /// out at its own steps, once it has shown "^C".
  kBreak,
  /// The termination: SIGTERM, SIGHUP or a terminal that hung up; on
  /// Windows closing the console, logging off or shutting down.
  kTermination,
};

}  // namespace b3d::host
