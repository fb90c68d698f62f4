#include "host/linux/target_place.h"

#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/linux/relative_calls.h"

namespace b3d::host {
namespace {

constexpr int kMostLinks = 40;  // as many as the kernel follows in one name

// The name as it is followed, and a link's text; kept off the stack.
char g_walk[kPathCapacity];
char g_link[kPathCapacity];

bool OnProc(int folder) {
  struct statfs fs;
  return ::fstatfs(folder, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The link `part` in `folder` replaces the name's parts up to it: the rest
// of the name, from `rest` in g_walk, follows the link's text, after a
// slash where there is a rest or a folder is wanted. 0 or errno; EAGAIN
// when the part is no link any more (it was swapped meanwhile).
int FollowLink(int folder, const char* part, size_t rest, bool folder_wanted) {
  ssize_t length;
  while ((length = ::readlinkat(folder, part, g_link, sizeof g_link - 1)) < 0) {
    if (errno != EINTR) return errno == EINVAL || errno == ENOENT ? EAGAIN : errno;
  }
  size_t tail = std::strlen(g_walk + rest);
  size_t slash = tail > 0 || folder_wanted ? 1 : 0;
  size_t whole = static_cast<size_t>(length) + slash + tail;
  if (whole >= kPathCapacity) return ENAMETOOLONG;
  std::memmove(g_walk + (whole - tail), g_walk + rest, tail + 1);
  if (slash != 0) g_walk[length] = '/';
  std::memcpy(g_walk, g_link, static_cast<size_t>(length));
  return 0;
}

// As root, a link of another user's is followed only to a file of hers.
int NoteLinkOwner(const struct stat& link, Place& place) {
  if (::geteuid() != 0 || link.st_uid == 0) return 0;
  if (place.must_own >= 0 && place.must_own != static_cast<long>(link.st_uid)) return EACCES;
  place.must_own = static_cast<long>(link.st_uid);
  return 0;
}

}  // namespace

int FindPlace(const char* path, Place& place, char (&final_name)[NAME_MAX + 1]) {
  size_t length = std::strlen(path);
  if (length >= kPathCapacity) return ENAMETOOLONG;
  std::memcpy(g_walk, path, length + 1);
  int folder = OpenFolder(AT_FDCWD, g_walk[0] == '/' ? "/" : ".");
  if (folder < 0) return errno;
  size_t at = 0;
  for (int links = 0;;) {
    while (g_walk[at] == '/') ++at;
    size_t end = at;
    while (g_walk[end] != '\0' && g_walk[end] != '/') ++end;
    size_t next = end;
    while (g_walk[next] == '/') ++next;
    bool last = g_walk[next] == '\0' && next == end;  // a final slash asks for a folder
    char separator = g_walk[end];
    g_walk[end] = '\0';
    const char* part = g_walk + at;
    int failed = 0;
    struct stat st;
    if (end == at) {
      failed = EISDIR;
    } else if (end - at > NAME_MAX) {
      failed = ENAMETOOLONG;
    } else if (int missing = StatAt(folder, part, st, AT_SYMLINK_NOFOLLOW)) {
      if (missing == ENOENT && last) {
        std::memcpy(final_name, part, end - at + 1);
        place.folder = folder;
        return 0;
      }
      failed = missing;
    } else if (S_ISLNK(st.st_mode)) {
      if (++links > kMostLinks) {
        failed = ELOOP;
      } else if (OnProc(folder)) {
        failed = kLeftToKernel;
      } else if (!(failed = NoteLinkOwner(st, place)) && (failed = FollowLink(folder, part, next, !last)) == EAGAIN) {
        // No link any more: the part is looked at again as it is now.
        g_walk[end] = separator;
        failed = 0;
        continue;
      } else if (failed == 0) {
        if (g_walk[0] == '/') {
          ::close(folder);
          if ((folder = OpenFolder(AT_FDCWD, "/")) < 0) return errno;
        }
        at = 0;
        continue;
      }
    } else if (last) {
      if (S_ISDIR(st.st_mode)) {
        failed = EISDIR;
      } else {
        std::memcpy(final_name, part, end - at + 1);
        place.folder = folder;
        place.exists = true;
        place.status = st;
        return 0;
      }
    } else if (!S_ISDIR(st.st_mode)) {
      failed = ENOTDIR;
    } else {
      int inner = OpenFolder(folder, part);
      if (inner < 0) {
        failed = errno;
      } else {
        ::close(folder);
        folder = inner;
        g_walk[end] = separator;
        at = next;
        continue;
      }
    }
    ::close(folder);
    return failed;
  }
}

}  // namespace b3d::host
