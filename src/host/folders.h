#pragma once

#include <cstdint>

#include "host/dos_error.h"
#include "host/stop.h"

namespace b3d::host {

// The walk through a source folder and the target folder beside it, for
// the forms that mirror many objects at once. The objects themselves go
// through FileHost by their full names; the walk lists the entries, makes
// the folders, and copies every other file and every link.

/// What an entry of a folder is, a link not followed.
enum class EntryKind : uint8_t { kFile, kFolder, kLink, kOther };

/// The longest name of one entry, in bytes: 255 on Linux; on Windows 255
/// UTF-16 units, each up to 3 bytes of UTF-8.
inline constexpr int kLongestEntryName = 255 * 3;

/// How deep the walk goes below the source folder: it holds a handle for
/// each folder it is in, in fixed storage.
inline constexpr int kDeepestFolder = 48;

/// One entry of the folder the walk is in, in the order the file system
/// gives them. `name` is NUL-terminated and valid until the next step.
struct FolderEntry {
  EntryKind kind = EntryKind::kOther;
  const char* name = nullptr;
  int length = 0;
};

/// What a step of the walk came to: `found` an entry, or the end of the
/// folder; a failure, or the termination.
struct WalkResult {
  bool found = false;
  FolderEntry entry;
  DosError error = kNoError;
  Stop stop = Stop::kNone;
  /// Enter: the folder is the target folder itself, met inside the source;
  /// it is left out.
  bool left_out = false;
  /// The failure was the target's (making, writing, renaming), not the
  /// source's.
  bool at_target = false;
};

/// The walk's file services, with the platform's failures already turned
/// into the error numbers the program reports. Names are UTF-8. Abstract so
/// that tests can stand in for it.
class FolderHost {
 public:
  /// Whether `name` leads to a folder, through a link too.
  virtual bool IsFolder(const char* name) = 0;
  /// Whether there is an entry of that name (a link counts, even one that
  /// leads nowhere), so that it is never replaced.
  virtual bool Exists(const char* name) = 0;
  /// Whether `name` is a link itself (a reparse point on Windows).
  virtual bool IsLink(const char* name) = 0;
  /// The files and links below the folder `source`, counted before a walk
  /// for its progress line; as far as it got where a folder cannot be read
  /// or the termination comes.
  virtual uint64_t CountFiles(const char* source) = 0;
  /// Opens the folder `source` and the folder `target`, which is made
  /// where it is missing. One folder as both is refused with 5, and so is
  /// a target that is no folder.
  virtual WalkResult Begin(const char* source, const char* target) = 0;
  /// The next entry of the folder the walk is in.
  virtual WalkResult Next() = 0;
  /// Goes into the folder that Next() returned last, made in the target
  /// where it is missing, with the source's permissions. A folder deeper
  /// than kDeepestFolder is refused with 4.
  virtual WalkResult Enter() = 0;
  /// Back out to the folder the last Enter() left; the target folder gets
  /// the source's times.
  virtual void Leave() = 0;
  /// The file that Next() returned last, copied byte for byte with its
  /// times. An existing file of its name in the target takes the copy only
  /// once it is whole; a target folder of that name is refused with 5.
  virtual WalkResult CopyContents() = 0;
  /// The link that Next() returned last, made again as a link that says
  /// the same, not followed.
  virtual WalkResult CopyLink() = 0;
  /// Closes every handle, after the copies made were written to the
  /// target's disk, unless the walk was stopped. 0, or why that failed.
  virtual DosError End(bool stopped) = 0;

 protected:
  ~FolderHost() = default;
};

/// While a walk writes many targets, a new one (where no old file is to be
/// replaced) is not synced before it takes its name, nor is its folder
/// after: the walk's End() syncs the target's file system once for all of
/// them, before the run can end with 0. A target that replaces an old file
/// is still on the disk before it takes the old one's place, so that the
/// old file is there, or the whole new one.
void SyncNewTargetsAtTheEnd(bool at_the_end);

/// Milliseconds from some fixed moment, never going back.
uint64_t MonotonicMilliseconds();

}  // namespace b3d::host
