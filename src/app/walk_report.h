#pragma once

#include <cstdint>

#include "app/failure_line.h"
#include "host/dos_error.h"

namespace b3d {

// What the forms for many objects tell on standard error, and the exit
// status they end with. Pure: the run hands in what happened.

/// 101 and the device errors end a walk: the next file would only fail the
/// same way. Any other failure stops only the file it met.
inline bool EndsTheWalk(host::DosError error) {
  return error == host::kDiskFull || host::IsDeviceError(error);
}

/// What a walk has done so far.
class WalkTally {
 public:
  void Mirrored() { ++objects_; }
  void Copied() { ++files_; }
  /// A file or folder failed with `error`: the first failure is the exit
  /// status.
  void Failed(host::DosError error);

  uint64_t Objects() const { return objects_; }
  uint64_t Files() const { return files_; }
  uint64_t Failures() const { return failures_; }
  uint64_t Done() const { return objects_ + files_ + failures_; }
  /// A failure came that ends the walk.
  bool Ended() const { return ended_; }
  /// The number of the first failure, 0 if none.
  uint8_t ExitCode() const { return static_cast<uint8_t>(first_ & 0xFF); }

 private:
  uint64_t objects_ = 0;
  uint64_t files_ = 0;
  uint64_t failures_ = 0;
  host::DosError first_ = host::kNoError;
  bool ended_ = false;
};

/// "b3d-mirror: N Objekte gespiegelt, M Dateien kopiert, K Fehler" and LF,
/// each count with its singular for 1. After a stop, "abgebrochen, " comes
/// before the counts, which then say how far the walk came.
void PutSummaryLine(TextSink& sink, const WalkTally& tally, bool stopped);

/// "b3d-mirror: NAME: TEXT (Fehler NNN)" and LF, for a failure that has
/// words of its own: the two below, with 5.
void PutRefusalLine(TextSink& sink, const char* name, const char* text, host::DosError number);
/// The one-name form's twin is there already; it is never replaced.
inline constexpr char kExistsText[] = "gibt es schon";
/// The one-name form takes only objects and folders: a texture would be
/// cut at its first 1A byte.
inline constexpr char kNoObjectFileText[] = "kein Objekt";

/// "b3d-mirror: NAME: erstellt" and LF: what the form that Windows gives
/// dropped files made.
void PutMadeLine(TextSink& sink, const char* name);

/// The warnings on an animated file's parts: "b3d-mirror: NAME: nicht
/// gespiegelt, liegt außerhalb des Ordners" and "b3d-mirror: NAME:
/// X-Objekte werden nicht gespiegelt", each with LF.
void PutOutsideTreeWarning(TextSink& sink, const char* name);
void PutDirectXWarning(TextSink& sink, const char* name);

/// The progress line is shown only where a person watches (standard error
/// is a terminal) and only once the work has taken longer than this.
inline constexpr uint64_t kProgressAfterMs = 500;
/// How often it is drawn anew.
inline constexpr uint64_t kProgressEveryMs = 100;
inline bool ShowsProgress(bool error_is_terminal, uint64_t elapsed_ms) {
  return error_is_terminal && elapsed_ms >= kProgressAfterMs;
}

/// The columns the progress line may fill: one less than the terminal's
/// (80 where it tells none), so that the cursor never wraps and the CR
/// before the next line goes back to this line's start.
int ProgressColumns(int terminal_columns);
/// CR, "DONE/ALL NAME" with the name's start left off behind "..." where it
/// would not fit `room` columns, then blanks over what the last line
/// (`previous` columns) showed past it. Returns the columns it showed.
/// ALL is left off where it is 0 (not counted).
int PutProgressLine(TextSink& sink, uint64_t done, uint64_t all, const char* name, int previous,
                    int room = ProgressColumns(0));
/// CR, blanks over `previous` columns, CR: the line is gone.
void ClearProgressLine(TextSink& sink, int previous);

}  // namespace b3d
