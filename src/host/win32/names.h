#pragma once

namespace b3d::host {

// What the file services make of a name before Windows sees it. Pure, so
// that every rule is tested without a file.

/// The longest name Windows takes, in UTF-16 units, with the terminating
/// NUL: the limit of a `\\?\` path.
inline constexpr int kLongestName = 32768;
/// The longest part of a path between two backslashes that file systems
/// take (NTFS, FAT's long names, ReFS).
inline constexpr int kLongestPart = 255;
/// From this length on a full path is given to Windows with `\\?\` in front.
inline constexpr int kLongPath = 260;

/// Whether Windows may be given `name` (`length` units): no ':' but the one
/// right after a leading drive letter (anywhere else Windows would take the
/// rest for a stream of the file, and create it beside the visible file's
/// data), and no part longer than kLongestPart. `\\?\` and `\\.\` in front
/// count as nothing: a drive letter may follow them.
bool NameIsAcceptable(const wchar_t* name, int length);

/// Whether `name` is a DOS device's name, whatever its case: NUL, CON, PRN,
/// AUX, COM1 to COM9 or LPT1 to LPT9, the whole name.
bool NamesDosDevice(const wchar_t* name, int length);
/// Cuts off the colon DOS allowed after a device's name ("NUL:", "prn:"),
/// so that it names the device and not a stream: the length without it.
int TrimDeviceColon(const wchar_t* name, int length);

/// A typed name wholly in double quotes, as Explorer's "Copy as path"
/// gives it, stands for the name inside them, since no Windows name can
/// hold `"`: moves that name to the front of `name` and returns its length.
/// Any other name stays as it is.
int TrimQuotes(wchar_t* name, int length);

/// The console's names, whatever their case.
enum class ConsoleName { kNone, kCon, kConIn, kConOut };
ConsoleName ConsoleNameOf(const wchar_t* name, int length);
/// The device a console name is opened as, or null for a name that is
/// left to Windows. CON cannot be opened for reading and writing at once,
/// and the console's calls need both: as the source it is CONIN$, as the
/// target CONOUT$.
const wchar_t* ConsoleDevice(ConsoleName name, bool target);

/// `full`, a full path of `length` units as GetFullPathNameW gives it, in
/// the form that lifts the limit of 260: `\\?\` before a drive path,
/// `\\?\UNC\` in place of the two backslashes of a share; a path that has
/// either form already, or `\\.\` of a device, stays as it is. Written to
/// `out` with its NUL; returns its length, or 0 when `capacity` is too small.
int MakeLongPath(const wchar_t* full, int length, wchar_t* out, int capacity);

}  // namespace b3d::host
