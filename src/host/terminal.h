#pragma once

#include <cstdint>

#include "host/screen_writer.h"
#include "host/stop.h"

namespace b3d::host {

struct ScreenSize {
  int columns = 80;
  int rows = 25;
};

/// What Start() found.
enum class StartResult : uint8_t {
  kStarted,
  kNoTerminal,
  kTerminated,  // while it waited to be in the foreground
};

/// The terminal the console runs on: its settings, size, keys and screen.
/// Abstract so that the console can be tested without a terminal.
class Terminal {
 public:
  /// What a key wait ended with, besides bytes.
  static constexpr int kTimedOut = 0;
  static constexpr int kBreak = -1;
  /// Something happened to the terminal: see TakeEvents().
  static constexpr int kEvent = -2;
  static constexpr int kTerminated = -3;

  /// Events, as bits of TakeEvents().
  static constexpr unsigned kContinued = 1;  // stopped from outside and continued
  static constexpr unsigned kResized = 2;

  /// Opens the terminal and puts it into the console's settings.
  virtual StartResult Start() = 0;
  /// Puts back the settings found at start; safe to call twice.
  virtual void Restore() = 0;
  virtual ScreenSize Size() = 0;
  /// The byte the terminal's erase key sends.
  virtual uint8_t EraseCharacter() = 0;
  /// Whether an ESC may begin the bytes of one key (cursor keys, Alt with a
  /// key), so that a lone Esc is told only by a pause after it; false where
  /// keys come as events and each key's bytes stand alone.
  virtual bool EscapeBeginsSequences() = 0;
  /// Whether typed bytes of 128-255 may be UTF-8 sequences, as a Linux
  /// terminal types them; false where every key gives one code page 437
  /// byte.
  virtual bool TypesUtf8() = 0;
  /// How many bytes already waited when the console started: typed under
  /// the settings found, so an LF among them was an Enter.
  virtual int TypedAhead() = 0;
  /// Where the screen's changes go: escape sequences or the console's cells.
  virtual ScreenWriter& Writer() = 0;
  /// Waits up to `timeout_ms` (-1: without limit) for key bytes; returns
  /// how many were read, kTimedOut, kBreak when the Break is pending,
  /// kEvent when an event waits, or kTerminated.
  virtual int ReadKeys(uint8_t* buffer, int capacity, int timeout_ms) = 0;
  /// Whether key bytes wait to be read, asked without waiting and whatever
  /// else is pending (a Break, an event, the termination).
  virtual bool KeysWaiting() = 0;
  /// The events since the last call, as bits; clears them.
  virtual unsigned TakeEvents() = 0;
  /// After a continue: waits until the program is in the foreground, takes
  /// the terminal's settings again as the ones to restore (unless they are
  /// still the console's) and puts the console's settings in force. The
  /// termination ends the wait.
  virtual Stop Resume() = 0;
  /// Whether the program has the terminal now (in the foreground), asked
  /// without waiting.
  virtual bool InForeground() = 0;
  /// Throws away the keys typed ahead and not yet read. Only while the
  /// program has the terminal: in the background, what waits is typed for
  /// the job in the foreground.
  virtual void DiscardTypedAhead() = 0;
  /// The end of what is read from the terminal: reads and throws away
  /// whatever it sends until `quiet_ms` pass with nothing new, however much
  /// comes, for at most `limit_ms` in all; then throws away its input queue.
  /// So the rest of a paste is gone too, also at the termination, which it
  /// returns afterwards. A Break meanwhile stays pending; a terminal that
  /// hung up ends it. Only while the program has the terminal.
  virtual Stop DiscardPaste(int quiet_ms, int limit_ms) = 0;
  virtual bool BreakPending() = 0;
  virtual void ClearBreak() = 0;
  virtual bool TerminationPending() = 0;

 protected:
  ~Terminal() = default;
};

}  // namespace b3d::host
