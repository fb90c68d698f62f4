#pragma once

#include "host/files.h"

namespace b3d::host {

// A target that is a disk file, or names none yet, is written into a
// temporary file beside the file its name finally leads to, and takes that
// file's place only when the whole target has been written. One
// replacement is open at a time: its state is the process's own, in fixed
// storage that the console control handler can reach from its thread, and
// free again once it is completed or abandoned.

/// What became of BeginReplacement: the temporary file's handle; or, with
/// `handle` null, the target is to be written in place (`error` 0) or
/// cannot be made at all (`error` the Windows error).
struct Replacement {
  void* handle = nullptr;
  unsigned long error = 0;
};

/// Makes the temporary file for the target `name`; `existing` is the
/// handle of the file it names now (opened for writing, so that a read-only
/// file was refused), or null when it names none. The temporary file lies
/// in the folder of the file `existing` finally is, past links, is opened
/// with FILE_SHARE_DELETE and marked for deletion (FileDispositionInfo)
/// until it takes the target's place, so that a process ended from
/// outside leaves nothing. In place instead where no file may be
/// made there, or the old file has more than one link. While another
/// replacement is open, ERROR_TOO_MANY_OPEN_FILES.
Replacement BeginReplacement(const wchar_t* name, void* existing);

/// Whether the replacement under way writes the whole mirror over the old
/// file at the close (it has a second name, or its folder takes no new
/// file); the replacement then holds the old file's handle, `existing`.
bool ReplacesInPlace();

/// What the last replacement left behind, for the run to name.
LeftBehind ReplacementLeftBehind();

/// Whether `handle` is the temporary file of the replacement under way.
bool IsReplacement(void* handle);

/// The whole target is written: the temporary file is flushed, closed and
/// takes the old file's place, which keeps its attributes (ReplaceFileW,
/// or MoveFileExW with MOVEFILE_REPLACE_EXISTING), tried again for a
/// while when another program holds the old file. 0, or the Windows error,
/// after which the temporary file is removed and the old file stays.
unsigned long CompleteReplacement();

/// Closes and removes the temporary file, if there is one.
void AbandonReplacement();

/// The same from the console control handler's thread, while the main
/// thread may still write to it.
void RemoveReplacementNow();

}  // namespace b3d::host
