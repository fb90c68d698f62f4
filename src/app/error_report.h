#pragma once

#include <cstdint>

namespace b3d {

/// The checkpoints of a run, in the order it passes them: after each step
/// the run's last I/O error is tested. Each one's value is its location in
/// the report, the offset after segment 0000, fixed for every build and
/// published in the README, so that a batch job can tell which step failed.
enum class Checkpoint : uint16_t {
  kShowPurpose = 0x0131,
  kShowNameLimit = 0x0152,
  kShowWarning = 0x0173,
  kShowCrash = 0x0194,
  kShowBlankLine = 0x01B0,
  kAskForSource = 0x01D1,
  kReadSourceName = 0x01F2,
  kOpenSource = 0x0214,
  kAskForTarget = 0x0235,
  kReadTargetName = 0x0256,
  kCreateTarget = 0x0278,
  kCheckSourceEnd = 0x0291,
  kReadSourceLine = 0x02B0,
  kWriteTargetLine = 0x02DA,
  kShowDone = 0x02FB,
  kCloseSource = 0x0309,
  kCloseTarget = 0x0317,
};

/// The low 8 bits of `number` as three decimal digits, at `out`.
void PutThreeDigits(int number, char* out);

inline constexpr int kReportLength = 33;
/// "Runtime error NNN at 0000:XXXX." and CR LF: NNN is the low 8 bits of
/// `exit_code` in three digits, XXXX the checkpoint's location. Writes
/// kReportLength bytes to `out`.
void FormatErrorReport(int exit_code, Checkpoint at, uint8_t* out);

}  // namespace b3d
