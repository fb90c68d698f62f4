#pragma once

#include "host/files.h"

namespace b3d::host {

/// The file services on Linux descriptors. Every descriptor it opens is 3 or
/// above, so a standard handle the process was started without stays
/// closed. A call interrupted by a signal is made again, unless the signal
/// is the termination.
class LinuxFiles final : public FileHost {
 public:
  IoResult OpenForReading(const uint8_t* name, int length) override;
  IoResult Create(const uint8_t* name, int length, const FileIdentity& keep) override;
  DosError Identify(int handle, FileIdentity& identity) override;
  bool IsTerminal(int handle) override;
  IoResult Read(int handle, uint8_t* buffer, int capacity) override;
  IoResult Write(int handle, const uint8_t* bytes, int count) override;
  bool HoldsMoreThanRead(int handle) override;
  DosError Close(int handle, bool whole) override;
};

}  // namespace b3d::host
