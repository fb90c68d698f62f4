#pragma once

#include "host/dos_error.h"
#include "host/files.h"

namespace b3d::host {

/// The file services on Windows handles. The program's handles are small
/// numbers: 0 and 1 are the standard input and output the process was
/// started with, every file it opens takes a slot of its own from 3 on.
/// A name comes in the encoding it was bound with: code page 437 as typed
/// in the dialogue, or UTF-8 from the command line; either way it becomes
/// UTF-16.
class Win32Files final : public FileHost {
 public:
  static constexpr int kSlots = 8;

  IoResult OpenForReading(const uint8_t* name, int length, NameEncoding encoding) override;
  IoResult Create(const uint8_t* name, int length, NameEncoding encoding,
                  const FileIdentity& keep) override;
  DosError Identify(int handle, FileIdentity& identity) override;
  /// A process has only one console, so every console handle is the
  /// dialogue's.
  bool IsTerminal(int handle) override;
  IoResult Read(int handle, uint8_t* buffer, int capacity) override;
  IoResult Write(int handle, const uint8_t* bytes, int count) override;
  bool HoldsMoreThanRead(int handle) override;
  DosError Close(int handle, bool whole) override;
  LeftBehind TargetLeftBehind() override;
  const char* AttributeNotKept(int index) override;

 private:
  static constexpr int kFirstSlot = 3;

  void* HandleOf(int handle) const;
  DosError Widen(const uint8_t* name, int length, NameEncoding encoding) const;
  IoResult Take(void* opened, FileStep step);
  IoResult Refuse(int handle, bool kept = false);
  bool NeverWaits(int handle) const;

  void* slots_[kSlots] = {};
  // A disk file's slot: read and written at once, never waited for.
  bool never_waits_[kSlots] = {};
};

}  // namespace b3d::host
