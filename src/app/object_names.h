#pragma once

#include "host/platform_kind.h"

namespace b3d {

// What the forms for many objects decide from a name alone, without a file:
// which files are objects, which single names are taken, and what the
// mirror beside a source is called. Pure, so that every rule is tested
// without a file system.

/// A file's kind by its ending, in any letter case.
enum class NameEnding { kB3d, kCsv, kAnimated, kOther };
NameEnding EndingOf(const char* name, int length);
/// b3d, CSV and animated files are mirrored; every other file is copied.
inline bool IsObjectName(const char* name, int length) {
  return EndingOf(name, length) != NameEnding::kOther;
}
/// A part that an animated file names in a format the program does not
/// mirror: the DirectX objects, ".x".
bool IsDirectXName(const char* name, int length);

/// Whether `c` separates a path's parts on `platform`: '/' everywhere, and
/// '\' on Windows too.
bool IsPathSeparator(char c, host::PlatformKind platform);

/// The length of `name` as the one-name form takes it: the separators at
/// its end dropped, and on Windows a '"' there too (what cmd leaves of a
/// quoted folder name that ends in a backslash). 0 for a name the form refuses: empty, "-" (standard
/// input has no place beside which to write), and one whose last part is
/// "." or "..", that is nothing but separators, or (on Windows) a drive
/// alone: none of them names an entry of a folder.
int OneNameLength(const char* name, int length, host::PlatformKind platform);

/// The mirror's name beside the source `name` (`length` bytes, as
/// OneNameLength left it): "signal.b3d" gives "signal_gespiegelt.b3d", the
/// folder "Bahnhof" gives "Bahnhof_gespiegelt". A file's ending is what
/// follows the last '.' of its last part; a folder has none. Written to
/// `out` with a NUL; returns the length, or -1 when it needs more than
/// `capacity` bytes with the NUL.
int TwinName(const char* name, int length, bool folder, host::PlatformKind platform, char* out,
             int capacity);

/// Where a part that an animated file names lies, for the folder form.
enum class PartPlace {
  kInTree,     // below the source folder: the walk mirrors it there
  kOutside,    // above it (through "..", or a full path): not mirrored
  kDirectX,    // an ".x" object: not mirrored anywhere
};
/// `part` as an animated file `depth` folders below the source folder
/// names it, relative to its own folder. Object files are written on
/// Windows: '/' and '\' both separate parts, on every platform.
PartPlace PlaceOfPart(const char* part, int length, int depth);

}  // namespace b3d
