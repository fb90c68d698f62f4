#pragma once

#include <cstdint>

namespace b3d::host {

/// The console as a file: a source or target that is the console's own
/// terminal is read and written through it, so that every byte on that
/// terminal passes its screen model and its keys. Handed to the file
/// services by the run, which owns the console.
class ConsoleChannel {
 public:
  /// Whether `handle` reads from, or writes to, the console's terminal.
  virtual bool IsConsole(int handle) = 0;
  /// Up to `capacity` bytes of typed lines, each handed on with CR LF once
  /// it is finished; 0 once the data has ended.
  virtual int ReadAsFile(uint8_t* buffer, int capacity) = 0;
  /// Shows `count` bytes as the screen shows them; takes them all.
  virtual void WriteAsFile(const uint8_t* bytes, int count) = 0;

 protected:
  ~ConsoleChannel() = default;
};

}  // namespace b3d::host
