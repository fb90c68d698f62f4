#pragma once

#include "host/files.h"

namespace b3d::host {

// A target is created in three steps. Its place is found once: the name is
// followed through its symlinks, part by part, to a final folder, opened,
// and a final name in it; every later step is taken relative to that
// folder. A regular file there, or a name that leads to none yet, is then
// written into a temporary file that has no name (O_TMPFILE) until the
// whole mirror is written and synced; it is then named, renamed over the
// target, and the folder synced. Where no rename may keep the target (a
// second hard link, an owner that cannot be given, a folder that takes no
// new file, a rename the file system refuses), the mirror still goes into
// a temporary file first, and is copied over the target only at the close,
// once all of it is there. One replacement is open at a time; its state is
// the process's own, in fixed storage that the signal handlers can reach,
// and free again once it is completed or abandoned.

/// Opens the target `path` for writing, as FileHost::Create: a device,
/// FIFO or the file standard output writes to is written through its own
/// handle; any other target through the temporary file, whose handle
/// IsReplacement() knows. A directory, a socket, a read-only file and the
/// file `keep` designates are refused with 5 before anything is touched.
/// As root, a symlink that another user owns is followed only to a file of
/// that user's. While another replacement is open, 4.
IoResult BeginReplacement(const char* path, const FileIdentity& keep);

/// Whether `fd` is the temporary file of the replacement under way.
bool IsReplacement(int fd);

/// Whether the replacement under way copies the mirror over the old file
/// at the close, rather than renaming it over.
bool ReplacesInPlace();

/// The whole target is written: it takes the old file's place, durably. 0,
/// or the errno of the call that failed. A failure before the old file is
/// touched leaves it as it was and removes the temporary file; one while
/// the mirror is copied over it keeps the temporary file, with a name, and
/// LeftBehind() tells where.
int CompleteReplacement();

/// Closes and removes the temporary file, if there is one: every way out
/// but the normal end. One that cannot be removed is left to LeftBehind().
void AbandonReplacement();

/// The same from a signal handler, with async-signal-safe calls only: a
/// named temporary file is removed through its folder's descriptor, kept
/// for it; one without a name goes with the process by itself.
void RemoveReplacementNow();

/// What the last replacement left behind, for the run to name.
LeftBehind ReplacementLeftBehind();
/// The `index`th attribute of the old file that the new one could not
/// take, from 0; null past the last.
const char* ReplacementAttributeNotKept(int index);

}  // namespace b3d::host
