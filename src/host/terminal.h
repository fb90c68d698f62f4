#pragma once

#include <cstdint>

namespace b3d::host {

struct ScreenSize {
  int columns = 80;
  int rows = 25;
};

/// The terminal the console runs on: its settings, size, keys and output.
/// Abstract so that the console can be tested without a terminal.
class Terminal {
 public:
  /// What a key wait ended with, besides bytes.
  static constexpr int kTimedOut = 0;
  static constexpr int kBreak = -1;

  /// Opens the terminal and puts it into the console's settings; false when
  /// there is no terminal.
  virtual bool Start() = 0;
  /// Puts back the settings found at start; safe to call twice.
  virtual void Restore() = 0;
  virtual ScreenSize Size() = 0;
  /// The byte the terminal's erase key sends.
  virtual uint8_t EraseCharacter() = 0;
  /// Writes all bytes, going on after short writes.
  virtual void Write(const uint8_t* bytes, int count) = 0;
  /// Waits up to `timeout_ms` (-1: without limit) for key bytes; returns
  /// how many were read, kTimedOut, or kBreak when Ctrl-Break is pending.
  virtual int ReadKeys(uint8_t* buffer, int capacity, int timeout_ms) = 0;
  /// Throws away the keys typed ahead and not yet read.
  virtual void DiscardTypedAhead() = 0;
  virtual bool BreakPending() = 0;
  virtual void ClearBreak() = 0;
  /// Whether a file handle writes to, or reads from, this very terminal.
  virtual bool IsThisTerminal(int handle) = 0;

 protected:
  ~Terminal() = default;
};

}  // namespace b3d::host
