#include "host/win32/replace_target.h"

#include <windows.h>

namespace b3d::host {
namespace {

constexpr DWORD kPathCapacity = 32768;  // the longest name Windows takes
constexpr int kNameAttempts = 100;
// Another program (an editor, a viewer, a virus scanner) may hold the old
// file for a moment: up to two seconds, in steps of 50 ms.
constexpr int kReplaceAttempts = 40;
constexpr DWORD kReplaceWait = 50;

// The full name the target is to have, the temporary file's, its handle,
// and the old file's attributes (INVALID_FILE_ATTRIBUTES for a new target).
// g_recorded tells the control handler's thread that the name is there.
wchar_t g_final[kPathCapacity];
wchar_t g_temporary[kPathCapacity];
HANDLE g_handle = nullptr;
bool g_marked = false;  // the temporary file goes with its last handle
DWORD g_attributes = INVALID_FILE_ATTRIBUTES;
volatile LONG g_recorded = 0;
// A target no rename can keep (a second name): its own handle, written over
// from the temporary file at the close; and the temporary folder, where
// the target's folder takes no file.
HANDLE g_target = nullptr;
wchar_t g_temporary_folder[kPathCapacity];
// ReplaceFileW failed after the old file left the target's name (without a
// backup name it is then gone, or under a name of the system's): the
// temporary file is the one whole copy, and is kept.
bool g_old_moved = false;
// What the last replacement left behind, for the failure line (UTF-8).
char g_left[kPathCapacity * 3];
LeftBehind g_left_behind;
constexpr DWORD kCopyBlock = 64 * 1024;
unsigned char g_copy_block[kCopyBlock];

// The file the name finally is: past links when it exists already.
bool FindFinalName(const wchar_t* name, HANDLE existing) {
  DWORD length = 0;
  if (existing != nullptr) {
    length = GetFinalPathNameByHandleW(existing, g_final, kPathCapacity, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  if (length == 0 || length >= kPathCapacity) length = GetFullPathNameW(name, kPathCapacity, g_final, nullptr);
  return length > 0 && length < kPathCapacity;
}

void AppendHex(wchar_t*& at, unsigned long value) {
  wchar_t digits[16];
  int count = 0;
  do {
    digits[count++] = L"0123456789abcdef"[value % 16];
    value /= 16;
  } while (value != 0);
  while (count > 0) *at++ = digits[--count];
}

// ".b3d-PID-N" in the folder of the full name `beside`.
bool MakeTemporaryName(const wchar_t* beside, int attempt) {
  DWORD folder_end = 0;
  for (DWORD i = 0; beside[i] != L'\0'; ++i) {
    if (beside[i] == L'\\' || beside[i] == L'/') folder_end = i + 1;
  }
  if (folder_end == 0 || folder_end + 32 >= kPathCapacity) return false;
  for (DWORD i = 0; i < folder_end; ++i) g_temporary[i] = beside[i];
  wchar_t* at = g_temporary + folder_end;
  for (const wchar_t* p = L".b3d-"; *p != L'\0'; ++p) *at++ = *p;
  AppendHex(at, GetCurrentProcessId());
  *at++ = L'-';
  AppendHex(at, static_cast<unsigned long>(attempt));
  *at = L'\0';
  return true;
}

// No temporary file may be made there: the target is written in place,
// whose own calls give a failure its number.
bool WritesInPlace(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_WRITE_PROTECT:
    case ERROR_NOT_SUPPORTED:
      return true;
    default:
      return false;
  }
}

// The temporary file is marked for deletion from its creation on, so that
// whatever ends the process (End Process, a closed console, a crash) takes
// it with the process's last handle; the mark is taken off just before the
// file takes the target's place. A file system that keeps no such mark
// keeps the file until it is removed, as before.
bool MarkForDeletion(HANDLE handle, bool marked) {
  FILE_DISPOSITION_INFO disposition;
  disposition.DeleteFile = marked ? TRUE : FALSE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool HeldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}

// ReplaceFileW keeps what Windows keeps of the old file (its attributes,
// its security, its creation time); where it cannot be used, MoveFileExW
// moves the new one over. Either way the attributes are put back, as not
// every ReplaceFileW (Wine's) keeps them.
BOOL ReplaceOnce() {
  bool replaced = false;
  if (g_attributes != INVALID_FILE_ATTRIBUTES) {
    replaced = ReplaceFileW(g_final, g_temporary, nullptr,
                            REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr);
    DWORD error = replaced ? 0 : GetLastError();
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) g_old_moved = true;
    if (!replaced && HeldByAnother(error)) return FALSE;
  }
  if (!replaced && !MoveFileExW(g_temporary, g_final, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return FALSE;
  }
  if (g_attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(g_final, g_attributes);
  return TRUE;
}

DWORD Replace() {
  for (int attempt = 1;; ++attempt) {
    if (ReplaceOnce()) return 0;
    DWORD error = GetLastError();
    if (!HeldByAnother(error) || attempt == kReplaceAttempts) return error;
    Sleep(kReplaceWait);
  }
}

}  // namespace

// The temporary file in the folder of `beside`, made exclusively, read and
// written, marked for deletion. Null with `error` set when none is made.
HANDLE MakeTemporary(const wchar_t* beside, DWORD& error) {
  error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    if (!MakeTemporaryName(beside, attempt)) {
      error = ERROR_FILENAME_EXCED_RANGE;
      return nullptr;
    }
    HANDLE made = CreateFileW(g_temporary, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (made != INVALID_HANDLE_VALUE) {
      g_handle = made;
      g_marked = MarkForDeletion(made, true);
      InterlockedExchange(&g_recorded, 1);
      return made;
    }
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return nullptr;
  }
  return nullptr;
}

// A target no rename can keep gets its mirror whole in a temporary file,
// in its own folder where one may be made there, else in the temporary
// folder; it is written over at the close. Null where neither can be made:
// the target is then written in place as it comes.
Replacement BeginInPlace(HANDLE target, bool try_folder) {
  DWORD error = 0;
  HANDLE made = try_folder ? MakeTemporary(g_final, error) : nullptr;
  if (made == nullptr && (!try_folder || WritesInPlace(error))) {
    DWORD length = GetTempPathW(kPathCapacity, g_temporary_folder);
    if (length > 0 && length < kPathCapacity) made = MakeTemporary(g_temporary_folder, error);
  }
  // Only where no file may be made is the target written as it comes; any
  // other failure (a full disk) leaves it as it is.
  if (made == nullptr) return {nullptr, WritesInPlace(error) ? 0 : error};
  g_target = target;
  return {made, 0};
}

Replacement BeginReplacement(const wchar_t* name, void* existing) {
  // One replacement at a time: a second one, begun while the first is
  // open, is refused as a file too many rather than written in place,
  // which would lose the whole-target guarantee without a word.
  if (g_handle != nullptr || g_recorded != 0) return {nullptr, ERROR_TOO_MANY_OPEN_FILES};
  g_attributes = INVALID_FILE_ATTRIBUTES;
  g_left_behind = {};
  g_old_moved = false;
  bool second_name = false;
  if (existing != nullptr) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(existing, &info)) return {nullptr, GetLastError()};
    second_name = info.nNumberOfLinks > 1;
    g_attributes = info.dwFileAttributes;
  }
  if (!FindFinalName(name, existing)) return {};
  if (second_name) return BeginInPlace(existing, true);
  DWORD error = 0;
  if (HANDLE made = MakeTemporary(g_final, error)) return {made, 0};
  if (!WritesInPlace(error)) return {nullptr, error};
  return existing != nullptr ? BeginInPlace(existing, false) : Replacement{};
}

bool ReplacesInPlace() { return g_handle != nullptr && g_target != nullptr; }

bool IsReplacement(void* handle) { return handle != nullptr && handle == g_handle; }

// The temporary file's full name, for the user, as UTF-8 and without the
// \\?\ in front of a drive path.
void NoteLeftBehind(bool whole) {
  const wchar_t* shown = g_temporary;
  if (shown[0] == L'\\' && shown[1] == L'\\' && shown[2] == L'?' && shown[3] == L'\\' && shown[5] == L':') shown += 4;
  if (WideCharToMultiByte(CP_UTF8, 0, shown, -1, g_left, sizeof g_left, nullptr, nullptr) > 0) {
    g_left_behind = {g_left, whole};
  }
}

DWORD Seek(HANDLE handle, LONGLONG to) {
  LARGE_INTEGER at;
  at.QuadPart = to;
  return SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) ? 0 : GetLastError();
}

// Room for the mirror, taken before a byte of the target is written over,
// its length kept: a full disk shows here.
DWORD Reserve(LONGLONG length) {
  LARGE_INTEGER old;
  if (!GetFileSizeEx(g_target, &old)) return GetLastError();
  if (length <= old.QuadPart) return 0;  // a smaller allocation would cut the file
  FILE_ALLOCATION_INFO allocation;
  allocation.AllocationSize.QuadPart = length;
  if (SetFileInformationByHandle(g_target, FileAllocationInfo, &allocation, sizeof allocation)) return 0;
  DWORD error = GetLastError();
  return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ? 0 : error;
}

DWORD CopyAll(LONGLONG length) {
  if (DWORD error = Seek(g_handle, 0)) return error;
  if (DWORD error = Seek(g_target, 0)) return error;
  for (LONGLONG done = 0; done < length;) {
    DWORD got = 0;
    if (!ReadFile(g_handle, g_copy_block, kCopyBlock, &got, nullptr)) return GetLastError();
    if (got == 0) return ERROR_HANDLE_EOF;
    for (DWORD put = 0; put < got;) {
      DWORD wrote = 0;
      if (!WriteFile(g_target, g_copy_block + put, got - put, &wrote, nullptr)) return GetLastError();
      if (wrote == 0) return ERROR_DISK_FULL;
      put += wrote;
    }
    done += got;
  }
  if (DWORD error = Seek(g_target, length)) return error;
  if (!SetEndOfFile(g_target)) return GetLastError();
  return FlushFileBuffers(g_target) ? 0 : GetLastError();
}

// The whole mirror over the target written in place. From the first byte
// written over it, the temporary file is kept whatever ends the process (a
// failure, Ctrl-C, a closed console, End Process): flushed, its mark for
// deletion taken off, out of the control handler's reach. Once the target
// is whole and flushed, it goes with its handle again.
DWORD CopyOver() {
  LARGE_INTEGER length;
  if (!GetFileSizeEx(g_handle, &length)) return GetLastError();
  if (DWORD error = Reserve(length.QuadPart)) return error;
  if (!FlushFileBuffers(g_handle)) return GetLastError();
  if (g_marked && !MarkForDeletion(g_handle, false)) return GetLastError();
  g_marked = false;
  InterlockedExchange(&g_recorded, 0);
  DWORD error = CopyAll(length.QuadPart);
  if (error != 0) {
    NoteLeftBehind(true);
    return error;
  }
  g_marked = MarkForDeletion(g_handle, true);
  if (!g_marked) InterlockedExchange(&g_recorded, 1);  // removed by its name at the close
  return 0;
}

// The file's data reaches the disk before it takes the name, and the move
// is written through (MOVEFILE_WRITE_THROUGH).
unsigned long CompleteReplacement() {
  if (g_target != nullptr) {
    DWORD error = CopyOver();
    AbandonReplacement();  // the temporary file goes, unless it was kept
    return error;
  }
  DWORD error = 0;
  if (!FlushFileBuffers(g_handle)) error = GetLastError();
  if (error == 0 && g_marked && !MarkForDeletion(g_handle, false)) error = GetLastError();
  g_marked = false;
  if (!CloseHandle(g_handle) && error == 0) error = GetLastError();
  g_handle = nullptr;
  if (error == 0) error = Replace();
  if (error == 0) {
    InterlockedExchange(&g_recorded, 0);
    return 0;
  }
  if (g_old_moved) {
    InterlockedExchange(&g_recorded, 0);
    NoteLeftBehind(true);
  }
  AbandonReplacement();
  return error;
}

// A file marked for deletion went with its handle; one without the mark
// is removed by its name, and one that cannot be is named to the user (a
// folder may let a file be made but not removed).
void AbandonReplacement() {
  bool marked = g_handle != nullptr && g_marked;
  if (g_handle != nullptr) CloseHandle(g_handle);
  g_handle = nullptr;
  g_marked = false;
  if (g_target != nullptr) CloseHandle(g_target);
  g_target = nullptr;
  if (InterlockedExchange(&g_recorded, 0) == 0) return;
  if (!DeleteFileW(g_temporary) && !marked && GetLastError() != ERROR_FILE_NOT_FOUND) NoteLeftBehind(false);
}

LeftBehind ReplacementLeftBehind() { return g_left_behind; }

// Opened with FILE_SHARE_DELETE, the file can be removed while the main
// thread still holds it: it goes when the last handle closes. One marked
// for deletion already goes then by itself.
void RemoveReplacementNow() {
  if (InterlockedExchange(&g_recorded, 0) != 0) DeleteFileW(g_temporary);
}

}  // namespace b3d::host
