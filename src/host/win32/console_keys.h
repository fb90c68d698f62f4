#pragma once

#include <cstdint>

struct _INPUT_RECORD;

namespace b3d::host {

/// The console's keyboard as the PC's: key events read with
/// ReadConsoleInputW, line input, echo and processed input off. A key with
/// a character gives its code page 437 byte; a key without one, or with a
/// character that code page 437 lacks, gives nothing. A typed Ctrl-C is the
/// Ctrl-Break. The wait for keys also ends at the control handler's wake
/// event.
class ConsoleKeys {
 public:
  static constexpr int kWoken = -1;

  /// False when `input` is no console input.
  bool Start(void* input);
  /// Puts the input mode back as found; safe to call twice.
  void Restore();
  /// Waits up to `timeout_ms` (-1: without limit) for keys; returns the
  /// count of bytes, 0 when time ran out, kWoken when the wake event or a
  /// typed Ctrl-C ended the wait.
  int Read(uint8_t* buffer, int capacity, int timeout_ms);
  /// Whether input events wait, of any kind.
  bool Waiting();
  void Discard();

 private:
  void* input_ = nullptr;
  unsigned long found_mode_ = 0;
  bool changed_ = false;
  bool typed_break_ = false;
};

/// The code page 437 byte of a UTF-16 character, or -1 when it has none.
int Cp437Byte(wchar_t character);

/// What one console input record gives: at most `room` bytes, or a Ctrl-C
/// typed as a key.
struct KeyBytes {
  int count = 0;
  bool ctrl_c = false;
};
KeyBytes TranslateInput(const _INPUT_RECORD& record, uint8_t* out, int room);

}  // namespace b3d::host
