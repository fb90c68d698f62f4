#pragma once

#include "host/console_channel.h"
#include "host/ctrl_c.h"
#include "host/files.h"

namespace b3d::host {

/// The file services on Linux descriptors. Every descriptor it opens is 3 or
/// above, so a standard handle the process was started without stays
/// closed. A call interrupted by a signal is made again, unless the signal
/// is the Ctrl-C that ends the run.
class PosixFiles final : public FileHost {
 public:
  explicit PosixFiles(CtrlCHandler& ctrl_c) : ctrl_c_(ctrl_c) {}

  /// A source or target that is the console's own terminal is read and
  /// written through the console.
  void ReachConsoleThrough(ConsoleChannel& console) { console_ = &console; }

  IoResult OpenForReading(const uint8_t* name, int length) override;
  IoResult Create(const uint8_t* name, int length, const FileIdentity& keep) override;
  DosError Identify(int handle, FileIdentity& identity) override;
  IoResult Read(int handle, uint8_t* buffer, int capacity) override;
  IoResult Write(int handle, const uint8_t* bytes, int count) override;
  DosError Close(int handle) override;

 private:
  void CheckCtrlC();
  int OpenRetrying(const char* path, int flags);
  IoResult OpenFailure(const char* path, int errnum, bool creating);
  IoResult Refuse(int fd, bool kept = false);

  bool IsConsoleTerminal(int handle);

  CtrlCHandler& ctrl_c_;
  ConsoleChannel* console_ = nullptr;
  struct CheckedHandle {
    int handle = -1;
    bool is_console = false;
  };
  static constexpr int kCheckedHandles = 2;
  CheckedHandle checked_[kCheckedHandles];
  int next_slot_ = 0;
};

}  // namespace b3d::host
