#pragma once

#include <cstdint>

#include "host/dos_error.h"
#include "host/stop.h"

namespace b3d::host {

/// The standard handles the process was started with.
inline constexpr int kStandardInput = 0;
inline constexpr int kStandardOutput = 1;

/// A handle or a byte count, and what the call ended with: done, a failure
/// with its number, or a stop (the termination, or the dialogue's Break).
struct IoResult {
  int value = 0;
  DosError error = kNoError;
  /// Create: refused because the name designates the file to keep.
  bool kept = false;
  Stop stop = Stop::kNone;
};

inline constexpr IoResult kTerminated = {0, kNoError, false, Stop::kTermination};

/// What the bytes of a name are, from where it was made to where it is
/// opened. Windows turns a name into UTF-16 by it; Linux hands every name to
/// the system as the bytes it is.
enum class NameEncoding : uint8_t {
  kCodePage437,  // typed on the Windows console, whose keys come in code page 437
  kUtf8,         // from the command line, or typed on a terminal that types UTF-8
};

/// Which file a handle designates, so that two handles can be compared.
struct FileIdentity {
  bool regular = false;
  bool character_device = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t inode_high = 0;      // the upper half of a 128-bit file number (ReFS)
  bool device_unknown = false;  // the platform could not tell the device
};

/// Both designate one and the same regular file; devices never count. A
/// device that could not be told matches any, so that a doubt refuses
/// rather than cut what may be the source.
inline bool SameRegularFile(const FileIdentity& a, const FileIdentity& b) {
  return a.regular && b.regular && a.inode == b.inode && a.inode_high == b.inode_high &&
         (a.device == b.device || a.device_unknown || b.device_unknown);
}

/// A file that a created target left behind, named for the user: the whole
/// mirror, kept because the target could not take all of it (`whole`), or
/// an unfinished temporary file that could not be removed. `path` is null
/// when there is none.
struct LeftBehind {
  const char* path = nullptr;
  bool whole = false;
};

/// The file services the line files stand on, with the platform's failures
/// already turned into the error numbers the program reports. A call that
/// meets a stop returns it, also from a wait. Abstract so that tests can
/// count calls and make any call fail.
class FileHost {
 public:
  /// Opens an existing file for reading only; a directory is refused.
  virtual IoResult OpenForReading(const uint8_t* name, int length, NameEncoding encoding) = 0;
  /// Creates a file for writing. An existing file keeps its bytes until the
  /// close replaces it, or, where no rename can keep it, writes the whole
  /// mirror over it.
  /// A read-only file, a directory and the file `keep` designates are
  /// refused with 5, before anything is touched; the last with `kept` set.
  virtual IoResult Create(const uint8_t* name, int length, NameEncoding encoding,
                          const FileIdentity& keep) = 0;
  virtual DosError Identify(int handle, FileIdentity& identity) = 0;
  /// Whether `handle` reads from, or writes to, the console's terminal.
  virtual bool IsTerminal(int handle) = 0;
  /// Up to `capacity` bytes, waiting until there are some; 0 bytes is the
  /// end of the data.
  virtual IoResult Read(int handle, uint8_t* buffer, int capacity) = 0;
  /// Writes all `count` bytes, except to a regular file that takes fewer
  /// (a full disk); returns the count the platform took.
  virtual IoResult Write(int handle, const uint8_t* bytes, int count) = 0;
  /// Whether `handle` is a regular file that holds bytes past those read
  /// from it so far. Nothing is read.
  virtual bool HoldsMoreThanRead(int handle) = 0;
  /// Closes the handle. A created target replaces the file of its name
  /// only when it is `whole`; otherwise that file stays as it was.
  virtual DosError Close(int handle, bool whole) = 0;
  /// What the last target created left behind, after its close, whole or
  /// not.
  virtual LeftBehind TargetLeftBehind() = 0;
  /// The `index`th attribute of the last target's old file (an extended
  /// attribute, an ACL) that the new file could not take, from 0; null past
  /// the last. The run goes on without it.
  virtual const char* AttributeNotKept(int index) = 0;
  /// Whether a regular file's reads and writes may be made in line
  /// (host/in_line_files.h), with no call to Read or Write between; a host
  /// that counts or fails those calls keeps them.
  virtual bool TransfersInLine() const { return false; }

 protected:
  ~FileHost() = default;
};

}  // namespace b3d::host
