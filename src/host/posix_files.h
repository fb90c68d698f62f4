#pragma once

#include "host/ctrl_c.h"
#include "host/file_host.h"
#include "host/tty.h"

namespace b3d::host {

/// The file services on Linux descriptors. Every descriptor it opens is 3 or
/// above, so a standard handle the process was started without stays
/// closed. A call interrupted by a signal is made again, unless the signal
/// is the Ctrl-C that ends the run.
class PosixFiles final : public FileHost {
 public:
  explicit PosixFiles(CtrlCHandler& ctrl_c) : ctrl_c_(ctrl_c) {}

  /// A source that is the console's own terminal is read through it.
  void ReadTerminalThrough(Tty& tty) { tty_ = &tty; }

  IoResult OpenForReading(const uint8_t* name, int length) override;
  IoResult Create(const uint8_t* name, int length, const FileIdentity& keep) override;
  uint16_t Identify(int handle, FileIdentity& identity) override;
  IoResult Read(int handle, uint8_t* buffer, int capacity) override;
  IoResult Write(int handle, const uint8_t* bytes, int count) override;
  uint16_t Close(int handle) override;

 private:
  void CheckCtrlC();
  int OpenRetrying(const char* path, int flags);
  IoResult OpenFailure(const char* path, int errnum, bool creating);
  IoResult Refuse(int fd);

  bool IsConsoleTerminal(int handle);

  CtrlCHandler& ctrl_c_;
  Tty* tty_ = nullptr;
  int checked_handle_ = -1;
  bool checked_is_terminal_ = false;
};

}  // namespace b3d::host
