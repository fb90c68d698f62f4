#pragma once

#include "host/folders.h"
#include "host/win32/names.h"

namespace b3d::host {

/// The walk on Windows: each folder listed with FindFirstFileExW and
/// FindNextFileW, one find handle for each level, by full names in the
/// form that lifts the limit of 260. A reparse point (a symbolic link, a
/// junction) is never gone through; other files are copied with
/// CopyFileExW, which keeps their times and attributes, under a hidden name
/// that then takes the entry's with MoveFileExW.
class Win32Folders final : public FolderHost {
 public:
  bool IsFolder(const char* name) override;
  bool Exists(const char* name) override;
  bool IsLink(const char* name) override;
  uint64_t CountFiles(const char* source) override;
  WalkResult Begin(const char* source, const char* target) override;
  WalkResult Next() override;
  WalkResult Enter() override;
  void Leave() override;
  WalkResult CopyContents() override;
  WalkResult CopyLink() override;
  DosError End(bool stopped) override;

  /// A folder's full name in the long form, from a UTF-8 name; its length
  /// in units, or 0 when it cannot be had.
  static int FullName(const char* name, wchar_t* out);

 private:
  struct Level {
    void* find = nullptr;  // null: not listed yet
    bool ended = false;
    int source_length = 0;  // the folders' full names, without a part after them
    int target_length = 0;
  };

  Level& Innermost() { return levels_[depth_]; }
  bool Join(wchar_t* path, int length, const wchar_t* part);
  WalkResult Copy(unsigned long flags);

  Level levels_[kDeepestFolder + 1];
  int depth_ = -1;
  unsigned long target_volume_ = 0;
  unsigned long long target_index_ = 0;
  EntryKind last_kind_ = EntryKind::kOther;
};

}  // namespace b3d::host
