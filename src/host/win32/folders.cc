/*
 * Copies one folder tree into another, an entry at a time, at the caller's pace. Begin makes the
 * target and sets up level 0; Next finds an entry and leaves its full names in g_source and
 * g_target, on which Enter, CopyContents or CopyLink then act; Leave goes back up one level and
 * End closes what is still open. Each level keeps its search and the lengths of its two paths, and
 * the shared buffers are cut back to those lengths before another name is joined. CountFiles uses
 * the same levels and source buffer, so it runs only outside a walk.
 */
#include "host/win32/folders.h"

#include <windows.h>

#include <cassert>

#include "host/signals.h"
#include "host/win32/errors.h"

namespace b3d::host {
namespace {

// The full names of the entry the walk is at, in the source and in the
// target, and the copy's hidden name; one walk at a time.
wchar_t g_source[kLongestName];
wchar_t g_target[kLongestName];
wchar_t g_hidden[kLongestName];
wchar_t g_scratch[kLongestName];
// Holds the entry last found until the next search call; Enter still takes the folder's times from
// it.
WIN32_FIND_DATAW g_found;
FILETIME g_times[kDeepestFolder + 1][3];  // each level's source folder: created, read, written
char g_name[kLongestEntryName + 1];

constexpr WalkResult kStopped = {false, {}, kNoError, Stop::kTermination, false, false};

// A termination wins over the error, which may be no more than its effect. `at_target` tells which
// side failed and also picks the step by which the error is translated.
WalkResult Failed(unsigned long error, bool at_target) {
  if (TerminationSignalled()) return kStopped;
  return {false, {}, DosErrorFromWin32(error, at_target ? FileStep::kCreate : FileStep::kOpen), Stop::kNone,
          false, at_target};
}

int Length(const wchar_t* text) { return lstrlenW(text); }

// True for "." and "..", which every level but a drive's root lists; ".git" and "..a" are names
// like any other.
bool IsDots(const wchar_t* name) {
  return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// A symbolic link or a junction: what the walk makes again, and never goes
// through.
bool IsLink(const WIN32_FIND_DATAW& data) {
  // The tag in dwReserved0 means something only when the attribute is set. Reparse points with
  // other tags count as the file or folder they look like.
  return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         (data.dwReserved0 == IO_REPARSE_TAG_SYMLINK || data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

EntryKind KindOf(const WIN32_FIND_DATAW& data) {
  // Links are tested first, because a junction carries the directory attribute too and would
  // otherwise be walked into.
  if (IsLink(data)) return EntryKind::kLink;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::kFolder;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::kOther;
  return EntryKind::kFile;
}

// The volume and file number of a folder, for telling the target folder
// when the walk meets it inside the source.
bool IdentityOf(const wchar_t* folder, unsigned long& volume, unsigned long long& index) {
  // No access right is needed to ask for the numbers. Backup semantics let a folder be opened at
  // all, and the reparse flag opens a link itself rather than what it leads to.
  HANDLE handle = CreateFileW(folder, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  volume = info.dwVolumeSerialNumber;
  // The two halves make one number: high 1 and low 2 give 0x100000002.
  index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return known;
}

bool IsPlainFolder(const wchar_t* name) {
  DWORD attributes = GetFileAttributesW(name);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

}  // namespace

// Gives the name's full length in `out`, or 0 when it cannot be used. It overwrites g_scratch, so
// that buffer holds nothing across a call.
int Win32Folders::FullName(const char* name, wchar_t* out) {
  int count = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, g_scratch, kLongestName);
  // The count includes the closing zero, so 1 is an empty name and 0 a failed conversion.
  if (count <= 1 || !NameIsAcceptable(g_scratch, count - 1)) return 0;
  DWORD full = GetFullPathNameW(g_scratch, kLongestName, out, nullptr);
  if (full == 0 || full >= static_cast<DWORD>(kLongestName)) return 0;
  // The full path is moved aside so that MakeLongPath reads from one buffer and writes to another.
  lstrcpynW(g_scratch, out, kLongestName);
  int length = MakeLongPath(g_scratch, static_cast<int>(full), out, kLongestName);
  // A folder's full name has no backslash at its end but at a drive's root.
  while (length > 7 && out[length - 1] == L'\\') out[--length] = L'\0';
  return length;
}

bool Win32Folders::IsFolder(const char* name) {
  // g_hidden serves as work space here, which leaves the walk's two names alone; Copy fills it
  // anew each time.
  if (FullName(name, g_hidden) == 0) return false;
  DWORD attributes = GetFileAttributesW(g_hidden);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Win32Folders::Exists(const char* name) {
  if (FullName(name, g_hidden) == 0) return false;
  if (GetFileAttributesW(g_hidden) != INVALID_FILE_ATTRIBUTES) return true;
  DWORD error = GetLastError();
  // Only a clear "not found" means that the name is free. Any other failure, such as access
  // denied, counts as existing.
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool Win32Folders::IsLink(const char* name) {
  if (FullName(name, g_hidden) == 0) return false;
  DWORD attributes = GetFileAttributesW(g_hidden);
  // Any reparse point counts here, whatever its tag, unlike the test the walk makes on its
  // entries.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The walk's own stack of levels, its source side alone, before the walk.
uint64_t Win32Folders::CountFiles(const char* source) {
  assert(depth_ < 0);
  int length = FullName(source, g_source);
  if (length == 0) return 0;
  uint64_t count = 0;
  int depth = 0;
  levels_[0] = Level{};
  levels_[0].source_length = length;
  while (depth >= 0 && !TerminationSignalled()) {
    Level& level = levels_[depth];
    bool got = false;
    // A null search has not begun; INVALID_HANDLE_VALUE marks one that could not be started.
    if (level.find == nullptr) {
      g_source[level.source_length] = L'\0';
      if (Join(g_source, level.source_length, L"*")) {
        HANDLE find = FindFirstFileExW(g_source, FindExInfoBasic, &g_found, FindExSearchNameMatch, nullptr,
                                       FIND_FIRST_EX_LARGE_FETCH);
        got = find != INVALID_HANDLE_VALUE;
        level.find = got ? find : INVALID_HANDLE_VALUE;
      }
    } else if (level.find != INVALID_HANDLE_VALUE) {
      got = FindNextFileW(level.find, &g_found) != 0;
    }
    // The level is used up or could not be searched: its search is closed and the count goes on in
    // the folder above, where that one's own search stands.
    if (!got) {
      if (level.find != nullptr && level.find != INVALID_HANDLE_VALUE) FindClose(level.find);
      level.find = nullptr;
      --depth;
      continue;
    }
    if (IsDots(g_found.cFileName)) continue;
    if (KindOf(g_found) != EntryKind::kFolder) {
      ++count;
    } else if (depth < kDeepestFolder) {
      // The buffer still ends in "\*" or in a deeper path, so it is cut back to this folder before
      // the name is added.
      g_source[level.source_length] = L'\0';
      if (!Join(g_source, level.source_length, g_found.cFileName)) continue;
      ++depth;
      levels_[depth] = Level{};
      levels_[depth].source_length = Length(g_source);
    }
  }
  // Levels are left over here only after a termination; their searches would stay open otherwise.
  for (; depth >= 0; --depth) {
    if (levels_[depth].find != nullptr && levels_[depth].find != INVALID_HANDLE_VALUE) FindClose(levels_[depth].find);
    levels_[depth].find = nullptr;
  }
  return count;
}

bool Win32Folders::Join(wchar_t* path, int length, const wchar_t* part) {
  int size = Length(part);
  bool separated = length > 0 && path[length - 1] == L'\\';
  // The 2 is for the backslash and the closing zero: a path of 10 and a part of 5 need 17 places.
  // The test comes before any change, so a refused path stays as it was.
  if (length + size + 2 > kLongestName) return false;
  if (!separated) path[length++] = L'\\';
  for (int i = 0; i <= size; ++i) path[length + i] = part[i];
  return true;
}

WalkResult Win32Folders::Begin(const char* source, const char* target) {
  assert(depth_ < 0);
  int source_length = FullName(source, g_source);
  if (source_length == 0) return {false, {}, kPathNotFound, Stop::kNone, false, false};
  if (!IsPlainFolder(g_source) && GetFileAttributesW(g_source) == INVALID_FILE_ATTRIBUTES) {
    return Failed(GetLastError(), false);
  }
  int target_length = FullName(target, g_target);
  if (target_length == 0) return {false, {}, kPathNotFound, Stop::kNone, false, true};
  // A target that is already there is accepted, and the copy is merged into it; the next test
  // still refuses a file or a link of that name.
  if (!CreateDirectoryW(g_target, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return Failed(GetLastError(), true);
  }
  if (!IsPlainFolder(g_target)) return {false, {}, kAccessDenied, Stop::kNone, false, true};
  unsigned long source_volume = 0;
  unsigned long long source_index = 0;
  // The numbers can be read only once the target exists, hence after it is made. The target's are
  // kept for Enter to compare with.
  if (!IdentityOf(g_source, source_volume, source_index) || !IdentityOf(g_target, target_volume_, target_index_)) {
    return Failed(GetLastError(), false);
  }
  if (source_volume == target_volume_ && source_index == target_index_) {
    return {false, {}, kAccessDenied, Stop::kNone, false, true};
  }
  levels_[0] = Level{};
  levels_[0].source_length = source_length;
  levels_[0].target_length = target_length;
  g_times[0][0] = g_times[0][1] = g_times[0][2] = FILETIME{};
  // Set last, so that a Begin that fails leaves no walk open and End has nothing to close.
  depth_ = 0;
  return {};
}

WalkResult Win32Folders::Next() {
  assert(depth_ >= 0);
  Level& level = Innermost();
  for (;;) {
    if (TerminationSignalled()) return kStopped;
    // Once a level has ended, asking again gives the same end without touching its search.
    if (level.ended) return {};
    bool got;
    if (level.find == nullptr) {
      g_source[level.source_length] = L'\0';
      if (!Join(g_source, level.source_length, L"*")) return {false, {}, kPathNotFound, Stop::kNone, false, false};
      HANDLE find = FindFirstFileExW(g_source, FindExInfoBasic, &g_found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
      got = find != INVALID_HANDLE_VALUE;
      level.find = got ? find : INVALID_HANDLE_VALUE;
    } else {
      got = FindNextFileW(level.find, &g_found) != 0;
    }
    if (!got) {
      // Taken before any other call can change it. "File not found" comes from the first search of
      // an empty drive root, which has no dot entries, and is an end like the other.
      DWORD error = GetLastError();
      level.ended = true;
      if (error == ERROR_NO_MORE_FILES || error == ERROR_FILE_NOT_FOUND) return {};
      return Failed(error, false);
    }
    if (IsDots(g_found.cFileName)) continue;
    // The UTF-8 name is for the caller alone; the paths are joined from the UTF-16 one, so nothing
    // lost in the conversion can misdirect the copy.
    int length = WideCharToMultiByte(CP_UTF8, 0, g_found.cFileName, -1, g_name, sizeof g_name, nullptr, nullptr);
    g_source[level.source_length] = L'\0';
    g_target[level.target_length] = L'\0';
    if (length <= 1 || !Join(g_source, level.source_length, g_found.cFileName) ||
        !Join(g_target, level.target_length, g_found.cFileName)) {
      return {false, {}, kPathNotFound, Stop::kNone, false, false};
    }
    last_kind_ = KindOf(g_found);
    FolderEntry entry{last_kind_, g_name, length - 1};
    return {true, entry, kNoError, Stop::kNone, false, false};
  }
}

// Goes into the folder that Next has just given, making it in the target. On a failure or a skip
// the depth stays the same, so no Leave belongs to it.
WalkResult Win32Folders::Enter() {
  assert(depth_ >= 0 && last_kind_ == EntryKind::kFolder);
  if (depth_ == kDeepestFolder) return {false, {}, kTooManyOpenFiles, Stop::kNone, false, false};
  unsigned long volume = 0;
  unsigned long long index = 0;
  // The target lies inside the source, as when C:\a is copied to C:\a\b. It is reported as
  // skipped, since the walk would otherwise copy its own output.
  if (IdentityOf(g_source, volume, index) && volume == target_volume_ && index == target_index_) {
    return {false, {}, kNoError, Stop::kNone, true, false};
  }
  if (!CreateDirectoryW(g_target, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return Failed(GetLastError(), true);
  }
  // A link or a file where the folder would be is not gone through.
  if (!IsPlainFolder(g_target)) return {false, {}, kAccessDenied, Stop::kNone, false, true};
  ++depth_;
  levels_[depth_] = Level{};
  levels_[depth_].source_length = Length(g_source);
  levels_[depth_].target_length = Length(g_target);
  // Saved now because the search inside the folder overwrites g_found.
  g_times[depth_][0] = g_found.ftCreationTime;
  g_times[depth_][1] = g_found.ftLastAccessTime;
  g_times[depth_][2] = g_found.ftLastWriteTime;
  return {};
}

// The times are set on the way out, as each entry made in the folder changes its time of writing.
// A folder that cannot be opened for this keeps the times it has.
void Win32Folders::Leave() {
  assert(depth_ > 0);
  Level& level = Innermost();
  if (level.find != nullptr && level.find != INVALID_HANDLE_VALUE) FindClose(level.find);
  // g_target may still name the last entry inside, so it is cut back to the folder itself.
  g_target[level.target_length] = L'\0';
  HANDLE folder = CreateFileW(g_target, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder != INVALID_HANDLE_VALUE) {
    SetFileTime(folder, &g_times[depth_][0], &g_times[depth_][1], &g_times[depth_][2]);
    CloseHandle(folder);
  }
  --depth_;
}

// The copy goes to a hidden name beside the entry's, which it takes only
// once it is whole; one that replaces an old file is on the disk first.
WalkResult Win32Folders::Copy(unsigned long flags) {
  if (TerminationSignalled()) return kStopped;
  Level& level = Innermost();
  DWORD old = GetFileAttributesW(g_target);
  bool replacing = old != INVALID_FILE_ATTRIBUTES;
  // A real folder is not replaced by a file or link of the same name.
  if (replacing && (old & FILE_ATTRIBUTE_DIRECTORY) != 0 && (old & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return {false, {}, kAccessDenied, Stop::kNone, false, true};
  }
  wchar_t hidden[24];
  // The process number keeps two running copies apart: 4660 gives ".b3d-copy-1234". With 8 hex
  // digits at most, the name fits in 19 places.
  wsprintfW(hidden, L".b3d-copy-%lx", GetCurrentProcessId());
  // The size counts the closing zero, so exactly the folder's part of the path is copied.
  lstrcpynW(g_hidden, g_target, level.target_length + 1);
  if (!Join(g_hidden, level.target_length, hidden)) return {false, {}, kPathNotFound, Stop::kNone, false, true};
  if (!CopyFileExW(g_source, g_hidden, nullptr, nullptr, nullptr, flags)) {
    // Read before the unfinished copy is deleted, as that call sets an error of its own.
    DWORD error = GetLastError();
    DeleteFileW(g_hidden);
    return Failed(error, false);
  }
  DWORD move = MOVEFILE_REPLACE_EXISTING | (replacing ? MOVEFILE_WRITE_THROUGH : 0);
  if (!MoveFileExW(g_hidden, g_target, move)) {
    DWORD error = GetLastError();
    DeleteFileW(g_hidden);
    return Failed(error, true);
  }
  return {};
}

WalkResult Win32Folders::CopyContents() {
  assert(depth_ >= 0 && last_kind_ == EntryKind::kFile);
  return Copy(0);
}

WalkResult Win32Folders::CopyLink() {
  assert(depth_ >= 0 && last_kind_ == EntryKind::kLink);
  // With this flag a symbolic link is copied as a link, not as the file it points to.
  return Copy(COPY_FILE_COPY_SYMLINK);
}

// Leaves the open levels from the innermost out, so folders already entered get their times even
// when the walk was cut short. A second call finds depth -1 and does nothing.
DosError Win32Folders::End(bool) {
  while (depth_ > 0) Leave();
  if (depth_ == 0) {
    Level& root = levels_[0];
    if (root.find != nullptr && root.find != INVALID_HANDLE_VALUE) FindClose(root.find);
    depth_ = -1;
  }
  return kNoError;
}

// Windows has no folder of its own to sync after a rename.
void SyncNewTargetsAtTheEnd(bool) {}

// Counts from the system's start, so setting the clock does not move it; it advances in steps of
// some 10 to 16 ms.
uint64_t MonotonicMilliseconds() { return GetTickCount64(); }

}  // namespace b3d::host
