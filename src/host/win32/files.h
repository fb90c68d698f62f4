#pragma once

#include "host/dos_error.h"
#include "host/files.h"

namespace b3d::host {

/// The file services on Windows handles. The program's handles are small
/// numbers: 0 and 1 are the standard input and output the process was
/// started with, every file it opens takes a slot of its own from 3 on.
/// Names are code page 437 bytes, as typed in the dialogue, or UTF-8 where
/// they came from the command line; either way they become UTF-16.
class Win32Files final : public FileHost {
 public:
  static constexpr int kSlots = 8;

  IoResult OpenForReading(const uint8_t* name, int length) override;
  IoResult Create(const uint8_t* name, int length, const FileIdentity& keep) override;
  DosError Identify(int handle, FileIdentity& identity) override;
  /// A process has only one console, so every console handle is the
  /// dialogue's.
  bool IsTerminal(int handle) override;
  IoResult Read(int handle, uint8_t* buffer, int capacity) override;
  IoResult Write(int handle, const uint8_t* bytes, int count) override;
  bool HoldsMoreThanRead(int handle) override;
  DosError Close(int handle, bool whole) override;

 private:
  static constexpr int kFirstSlot = 3;

  void* HandleOf(int handle) const;
  DosError WideName(const uint8_t* name, int length) const;
  IoResult Take(void* opened, FileStep step);
  IoResult Refuse(int handle, bool kept = false);

  void* slots_[kSlots] = {};
};

}  // namespace b3d::host
