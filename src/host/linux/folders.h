#pragma once

#include <sys/types.h>

#include "host/folders.h"

namespace b3d::host {

/// The walk on Linux descriptors: each folder is read with getdents64 into
/// a buffer of its level, entries are looked at with fstatat and never
/// followed, folders are made with mkdirat, links with symlinkat, and other
/// files copied with copy_file_range (read and write where the file
/// systems cannot), all relative to the folders' descriptors. A copy is
/// made under a hidden name and renamed over its own at the end.
class LinuxFolders final : public FolderHost {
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

 private:
  static constexpr int kListingBytes = 8192;

  struct Level {
    int source = -1;
    int target = -1;
    int used = 0;  // bytes of the listing read
    int at = 0;    // the next entry in it
    bool ended = false;
    struct timespec times[2];  // the source folder's, for the target at the end
    alignas(8) char listing[kListingBytes];
  };

  Level& Innermost() { return levels_[depth_]; }
  WalkResult Failed(int errnum, bool creating) const;
  WalkResult FillListing(Level& level);
  EntryKind KindOf(Level& level, unsigned char type, const char* name);
  int OpenTargetFolder(Level& level, const char* name, mode_t mode);
  WalkResult CopyBlocks(int from, int to);
  WalkResult PlaceCopy(int made, bool replacing);

  Level levels_[kDeepestFolder + 1];
  int depth_ = -1;
  dev_t target_device_ = 0;
  ino_t target_inode_ = 0;
  mode_t umask_ = 022;
  FolderEntry last_;
  char temporary_[32] = {};
};

}  // namespace b3d::host
