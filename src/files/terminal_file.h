#pragma once

#include <cstdint>

#include "host/files.h"

namespace b3d {

/// The console's terminal as a file, for a source or target that is that
/// terminal: typed lines come in through the console's keys and echo,
/// written bytes go out through its screen, so that the screen model knows
/// every cell. The console implements it; a line file that the host finds
/// to be the terminal, when it is opened, reads and writes through it.
class TerminalFile {
 public:
  /// Up to `capacity` bytes of typed lines, each handed on with CR LF once
  /// it is finished; 0 bytes once the data has ended.
  virtual host::IoResult ReadAsFile(uint8_t* buffer, int capacity) = 0;
  /// Shows `count` bytes as the screen shows them; takes them all.
  virtual host::IoResult WriteAsFile(const uint8_t* bytes, int count) = 0;

 protected:
  ~TerminalFile() = default;
};

}  // namespace b3d
