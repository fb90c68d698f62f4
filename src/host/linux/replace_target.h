#pragma once

struct stat;

namespace b3d::host {

// A target that names a regular file, or nothing yet, is written into a
// temporary file beside the file its name finally leads to, and renamed
// over it only when the whole target has been written. One replacement is
// open at a time; its state is the process's own, in fixed storage that the
// signal handlers can reach, and free again once it is completed or
// abandoned.

/// What became of BeginReplacement: the temporary file's descriptor; or,
/// with `fd` -1, the target is to be written in place (`error` 0) or cannot
/// be made at all (`error` the errno of the call that failed).
struct Replacement {
  int fd = -1;
  int error = 0;
};

/// Makes the temporary file that is to take the place of the file `path`
/// leads to after symlinks: in that file's folder, with a short hidden name,
/// created exclusively. `existing` is the status of the file the name leads
/// to now (nullptr when it leads to none); the temporary file takes its
/// mode, owner and group. The target is written in place instead where no
/// temporary file may be made there (no such folder, or no permission),
/// the file has more than one link, its owner cannot be kept, or it is a
/// mount point of its own or on another device than its folder. Signals
/// are blocked from the exclusive create until the name is recorded, so
/// that no handler misses it. While another replacement is open, EMFILE.
Replacement BeginReplacement(const char* path, const struct stat* existing);

/// Whether `fd` is the temporary file of the replacement under way.
bool IsReplacement(int fd);

/// The whole target is written: the temporary file is flushed to the disk,
/// closed and renamed over the target. 0, or the errno of the call that
/// failed, after which the temporary file is removed and the old target
/// stays as it was.
int CompleteReplacement();

/// Closes and removes the temporary file, if there is one: every way out
/// but the normal end.
void AbandonReplacement();

/// The same from a signal handler, with async-signal-safe calls only: the
/// name is removed through the folder's descriptor kept for it.
void RemoveReplacementNow();

}  // namespace b3d::host
