#include "host/win32/files.h"

#include <windows.h>

#include <cassert>
#include <cstring>

#include "host/signals.h"
#include "host/win32/errors.h"
#include "host/win32/names.h"
#include "host/win32/replace_target.h"
#include "host/win32/signals.h"
#include "host/win32/terminal.h"

namespace b3d::host {
namespace {

// What a read or write returns once the dialogue's Break has come: the
// run ends before its next block.
constexpr IoResult kBreakMet = {0, kNoError, false, Stop::kBreak};

// How long a console read of 0 bytes waits for the Ctrl-C that may have
// cut it short.
constexpr DWORD kCtrlCGraceMs = 100;

// The name being opened, as Windows is given it, and its full path; one
// name at a time.
wchar_t g_wide[kLongestName];
wchar_t g_full[kLongestName];

DosError LastError(FileStep step) { return DosErrorFromWin32(GetLastError(), step); }

// A console name as its device, read and write; any other name is null.
HANDLE OpenConsoleName(bool target) {
  const wchar_t* device = ConsoleDevice(ConsoleNameOf(g_wide, lstrlenW(g_wide)), target);
  if (device == nullptr) return nullptr;
  return CreateFileW(device, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

// A printer or serial port with nothing behind it cannot be opened: on the
// PC that was a device that is not ready, whatever Windows calls it.
DosError OpenFailure(FileStep step) {
  if (NamesDosDevice(g_wide, lstrlenW(g_wide))) return kDriveNotReady;
  return LastError(step);
}

bool IsDirectory(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(handle, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

void* Win32Files::HandleOf(int handle) const {
  if (handle == kStandardInput) return GetStdHandle(STD_INPUT_HANDLE);
  if (handle == kStandardOutput) return GetStdHandle(STD_OUTPUT_HANDLE);
  // No handle at all, rather than INVALID_HANDLE_VALUE, which is the
  // process's own.
  if (handle < kFirstSlot || handle >= kSlots) return nullptr;
  return slots_[handle];
}

// The name in UTF-16. A name Windows would misread is refused, and a long
// one is given as its full path with \\?\ in front, which lifts the limit
// of 260 whatever the system's settings.
DosError Win32Files::Widen(const uint8_t* name, int length, NameEncoding encoding) const {
  assert(length >= 0);
  g_wide[0] = L'\0';
  if (length == 0) return kNoError;
  bool utf8 = encoding == NameEncoding::kUtf8;
  int count = MultiByteToWideChar(utf8 ? CP_UTF8 : 437, utf8 ? MB_ERR_INVALID_CHARS : 0,
                                  reinterpret_cast<const char*>(name), length, g_wide,
                                  kLongestName - 1);
  if (count <= 0) return kPathNotFound;
  if (!utf8) count = TrimQuotes(g_wide, count);  // typed: a path copied in quotes
  count = TrimDeviceColon(g_wide, count);
  g_wide[count] = L'\0';
  if (!NameIsAcceptable(g_wide, count)) return kPathNotFound;
  DWORD full = GetFullPathNameW(g_wide, kLongestName, g_full, nullptr);
  if (full == 0) return LastError(FileStep::kOpen);
  if (full >= static_cast<DWORD>(kLongestName)) return kPathNotFound;
  if (full < static_cast<DWORD>(kLongPath)) return kNoError;
  return MakeLongPath(g_full, static_cast<int>(full), g_wide, kLongestName) > 0 ? kNoError
                                                                                 : kPathNotFound;
}

// Gives a freshly opened handle a slot.
IoResult Win32Files::Take(void* opened, FileStep step) {
  if (opened == INVALID_HANDLE_VALUE) return {-1, OpenFailure(step)};
  for (int slot = kFirstSlot; slot < kSlots; ++slot) {
    if (slots_[slot] == nullptr) {
      slots_[slot] = opened;
      never_waits_[slot] = GetFileType(opened) == FILE_TYPE_DISK;
      return {slot, kNoError};
    }
  }
  CloseHandle(opened);
  return {-1, kTooManyOpenFiles};
}

bool Win32Files::NeverWaits(int handle) const {
  if (handle >= kFirstSlot && handle < kSlots) return never_waits_[handle];
  return GetFileType(HandleOf(handle)) == FILE_TYPE_DISK;
}

IoResult Win32Files::Refuse(int handle, bool kept) {
  Close(handle, false);
  return {-1, kAccessDenied, kept};
}

bool Win32Files::IsTerminal(int handle) { return IsConsoleHandle(HandleOf(handle)); }

IoResult Win32Files::OpenForReading(const uint8_t* name, int length, NameEncoding encoding) {
  if (DosError error = Widen(name, length, encoding)) return {-1, error};
  if (TerminationSignalled()) return kTerminated;
  HANDLE opened = OpenConsoleName(false);
  if (opened == nullptr) {
    opened = CreateFileW(g_wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  IoResult taken = Take(opened, FileStep::kOpen);
  if (taken.error == kNoError && IsDirectory(opened)) return Refuse(taken.value);
  return taken;
}

// The file is opened without cutting it, looked at, and only then cut, so
// that a refused target stays exactly as it was. A disk file, and a name
// that names none yet, is written into a temporary file that takes its
// place at the close; where none can be made, in place as before.
IoResult Win32Files::Create(const uint8_t* name, int length, NameEncoding encoding,
                            const FileIdentity& keep) {
  if (DosError error = Widen(name, length, encoding)) return {-1, error};
  if (TerminationSignalled()) return kTerminated;
  HANDLE opened = OpenConsoleName(true);
  if (opened == nullptr) {
    opened = CreateFileW(g_wide, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  // A device's name never gets a file of that name made for it.
  if (opened == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND &&
      !NamesDosDevice(g_wide, lstrlenW(g_wide))) {
    Replacement replacement = BeginReplacement(g_wide, nullptr);
    if (replacement.handle != nullptr) return Take(replacement.handle, FileStep::kCreate);
    if (replacement.error != 0) return {-1, DosErrorFromWin32(replacement.error, FileStep::kCreate)};
    opened = CreateFileW(g_wide, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  }
  IoResult taken = Take(opened, FileStep::kCreate);
  if (taken.error != kNoError) return taken;
  FileIdentity identity;
  if (DosError error = Identify(taken.value, identity)) {
    Close(taken.value, false);
    return {-1, error};
  }
  if (SameRegularFile(identity, keep)) return Refuse(taken.value, true);
  if (GetFileType(opened) != FILE_TYPE_DISK) return taken;
  Replacement replacement = BeginReplacement(g_wide, opened);
  if (replacement.handle != nullptr) {
    // Written over in place at the close, the old file's handle is the
    // replacement's; else nothing was written through it.
    if (ReplacesInPlace()) {
      slots_[taken.value] = nullptr;
    } else {
      Close(taken.value, false);
    }
    return Take(replacement.handle, FileStep::kCreate);
  }
  if (replacement.error != 0 || !SetEndOfFile(opened)) {
    DosError error = replacement.error != 0 ? DosErrorFromWin32(replacement.error, FileStep::kCreate)
                                            : LastError(FileStep::kCreate);
    Close(taken.value, false);
    return {-1, error};
  }
  return taken;
}

// A disk file is known by its volume and its file number: the 128-bit one
// of FileIdInfo, unique also on ReFS, or where that is not offered (FAT,
// older Windows) the 64-bit file index. A disk file that tells neither
// fails the step: the run cannot know whether it would cut its own source.
DosError Win32Files::Identify(int handle, FileIdentity& identity) {
  HANDLE h = HandleOf(handle);
  identity = FileIdentity{};
  SetLastError(NO_ERROR);
  DWORD type = GetFileType(h);
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return LastError(FileStep::kOpen);
  identity.character_device = type == FILE_TYPE_CHAR;
  if (type != FILE_TYPE_DISK) return kNoError;
  FILE_ID_INFO id;
  FILE_STANDARD_INFO standard;
  if (GetFileInformationByHandleEx(h, FileIdInfo, &id, sizeof id) &&
      GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard)) {
    identity.regular = !standard.Directory;
    identity.device = id.VolumeSerialNumber;
    // Wine tells no volume for a standard handle the shell redirected.
    identity.device_unknown = id.VolumeSerialNumber == 0;
    std::memcpy(&identity.inode, id.FileId.Identifier, sizeof identity.inode);
    std::memcpy(&identity.inode_high, id.FileId.Identifier + sizeof identity.inode,
                sizeof identity.inode_high);
    return kNoError;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return LastError(FileStep::kOpen);
  identity.regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  identity.device = info.dwVolumeSerialNumber;
  identity.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return kNoError;
}

// The console, read from the command line: Ctrl-C cuts the read short,
// either as a cancelled read or as 0 bytes, possibly before the control
// handler's thread has run. Neither is the end of the data: a cancelled
// read is the break, and 0 bytes are the end only if no Ctrl-C has come
// within a moment.
IoResult Win32Files::Read(int handle, uint8_t* buffer, int capacity) {
  if (TerminationSignalled()) return kTerminated;
  if (BreakSignalled()) return kBreakMet;
  HANDLE h = HandleOf(handle);
  DWORD got = 0;
  bool waits = !NeverWaits(handle);
  if (waits) NoteFileWait(true);
  BOOL read = ReadFile(h, buffer, static_cast<DWORD>(capacity), &got, nullptr);
  if (waits) NoteFileWait(false);
  if (read) {
    if (got == 0 && IsConsoleHandle(h) && WaitForCommandLineBreak(kCtrlCGraceMs)) {
      EndForCommandLineBreak();
    }
    return {static_cast<int>(got), kNoError};
  }
  // A read cancelled for the termination, or in the dialogue for the Break
  // (a quiet serial line, a pipe), ends the run here.
  if (TerminationSignalled()) return kTerminated;
  if (BreakSignalled()) return kBreakMet;
  DWORD error = GetLastError();
  if (error == ERROR_OPERATION_ABORTED && IsConsoleHandle(h) && !DialogueRan()) {
    EndForCommandLineBreak();
  }
  return {0, DosErrorFromWin32(error, FileStep::kRead)};
}

// A disk file that takes fewer bytes than it was handed is full; a pipe or
// device gets the rest, but one that takes nothing is a write fault.
IoResult Win32Files::Write(int handle, const uint8_t* bytes, int count) {
  if (TerminationSignalled()) return kTerminated;
  if (BreakSignalled()) return kBreakMet;
  HANDLE h = HandleOf(handle);
  bool waits = !NeverWaits(handle);
  int done = 0;
  while (done < count) {
    DWORD written = 0;
    if (waits) NoteFileWait(true);
    BOOL wrote = WriteFile(h, bytes + done, static_cast<DWORD>(count - done), &written, nullptr);
    if (waits) NoteFileWait(false);
    if (!wrote) {
      if (TerminationSignalled()) return kTerminated;
      if (BreakSignalled()) return {done + static_cast<int>(written), kNoError, false, Stop::kBreak};
      return {done + static_cast<int>(written), LastError(FileStep::kWrite)};
    }
    done += static_cast<int>(written);
    if (done == count || GetFileType(h) == FILE_TYPE_DISK) break;
    if (written == 0) return {done, kWriteFault};
  }
  return {done, kNoError};
}

bool Win32Files::HoldsMoreThanRead(int handle) {
  HANDLE h = HandleOf(handle);
  if (GetFileType(h) != FILE_TYPE_DISK) return false;
  LARGE_INTEGER size, at, none;
  none.QuadPart = 0;
  return GetFileSizeEx(h, &size) && SetFilePointerEx(h, none, &at, FILE_CURRENT) &&
         at.QuadPart < size.QuadPart;
}

// ReplaceFileW keeps the old file's attributes and security.
LeftBehind Win32Files::TargetLeftBehind() { return ReplacementLeftBehind(); }

const char* Win32Files::AttributeNotKept(int) { return nullptr; }

DosError Win32Files::Close(int handle, bool whole) {
  HANDLE h = HandleOf(handle);
  if (handle >= kFirstSlot && handle < kSlots) slots_[handle] = nullptr;
  if (IsReplacement(h)) {
    if (!whole) {
      AbandonReplacement();
      return kNoError;
    }
    DWORD failed = CompleteReplacement();
    return failed == 0 ? kNoError : DosErrorFromWin32(failed, FileStep::kWrite);
  }
  return CloseHandle(h) ? kNoError : LastError(FileStep::kClose);
}

}  // namespace b3d::host
