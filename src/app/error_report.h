#pragma once

#include <cstdint>

namespace b3d {

/// Names the checkpoint whose test failed: segment and offset, printed as
/// XXXX:XXXX. Fixed for every build.
struct ErrorLocation {
  uint16_t segment;
  uint16_t offset;
};

/// The checkpoints of a run, numbered in the order they come (1 to 17).
inline constexpr int kCheckpointCount = 17;
/// The location of checkpoint `test` (1 to 17).
const ErrorLocation& CheckpointLocation(int test);

/// The low 8 bits of `number` as three decimal digits, at `out`.
void PutThreeDigits(int number, char* out);

inline constexpr int kReportLength = 33;
/// "Runtime error NNN at XXXX:XXXX." and CR LF: NNN is the low 8 bits of
/// `exit_code` in three digits. Writes kReportLength bytes to `out`.
void FormatErrorReport(int exit_code, const ErrorLocation& location, uint8_t* out);

}  // namespace b3d
