#pragma once

#include <cstdint>

#include "host/files.h"

namespace b3d::host {

/// The file services on Linux descriptors. Every descriptor it opens is 3 or
/// above, so a standard handle the process was started without stays
/// closed. A call interrupted by a signal is made again, unless the signal
/// is the termination or the dialogue's Break, which each call returns as
/// its stop. A read or write that can wait (a pipe, a terminal, a socket)
/// waits so that either ends it at any moment; which handles never wait is
/// learnt when they are identified.
class LinuxFiles final : public FileHost {
 public:
  IoResult OpenForReading(const uint8_t* name, int length, NameEncoding encoding) override;
  IoResult Create(const uint8_t* name, int length, NameEncoding encoding,
                  const FileIdentity& keep) override;
  DosError Identify(int handle, FileIdentity& identity) override;
  bool IsTerminal(int handle) override;
  IoResult Read(int handle, uint8_t* buffer, int capacity) override;
  IoResult Write(int handle, const uint8_t* bytes, int count) override;
  bool HoldsMoreThanRead(int handle) override;
  DosError Close(int handle, bool whole) override;
  LeftBehind TargetLeftBehind() override;
  const char* AttributeNotKept(int index) override;
  bool TransfersInLine() const override { return true; }

 private:
  static constexpr int kNotedHandles = 64;
  void NoteKind(int handle, bool never_waits, bool pipe);
  bool NeverWaits(int handle) const;
  bool IsPipe(int handle) const;

  // One bit a handle below kNotedHandles: its file is read and written
  // without a wait (a regular file, a disk), and it is a pipe or FIFO. A
  // handle not noted waits first.
  uint64_t never_waits_ = 0;
  uint64_t pipes_ = 0;
  // The handle last read, and how many bytes it held that no read took yet.
  int waiting_handle_ = -1;
  int bytes_waiting_ = 0;
  // The handle last written, and how many bytes it takes without a wait.
  int room_handle_ = -1;
  int room_ = 0;
};

}  // namespace b3d::host
