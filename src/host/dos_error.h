#pragma once

#include <cstdint>

namespace b3d::host {

/// The error numbers the program reports, as DOS and its runtime numbered
/// them: the exit code, the NNN of "Runtime error NNN" and of the failure
/// line. Every platform failure becomes one of them in its host's errors.cc.
enum DosError : uint16_t {
  kNoError = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kDiskFull = 101,
  // A file step out of the run's order; the run never makes one.
  kFileNotAssigned = 102,
  kFileNotOpen = 103,
  kNotOpenForInput = 104,
  kNotOpenForOutput = 105,
  // The device errors, 150 to 181: DOS's critical errors, 150 added.
  kWriteProtected = 150,
  kDriveNotReady = 152,
  kWriteFault = 160,
  kGeneralFailure = 162,
  kLastDeviceError = 181,
};

inline constexpr bool IsDeviceError(uint16_t number) {
  return number >= kWriteProtected && number <= kLastDeviceError;
}

/// The file step a platform failure happened in; some failures mean one
/// thing when a name is opened and another when data moves.
enum class FileStep : uint8_t { kOpen, kCreate, kRead, kWrite, kClose };

}  // namespace b3d::host
