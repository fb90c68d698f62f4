#include "host/linux/old_file_traits.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "host/linux/relative_calls.h"

namespace b3d::host {
namespace {

// An attribute's value is at most 64 KiB on Linux (XATTR_SIZE_MAX); a list
// of names longer than this one is not kept, and said so.
constexpr size_t kAttributeNamesCapacity = 16 * 1024;
constexpr size_t kAttributeValueCapacity = 64 * 1024;
constexpr size_t kNotKeptCapacity = 1024;

// The names of the attributes the last copy left out, each ended by a zero.
char g_not_kept[kNotKeptCapacity];
size_t g_not_kept_length = 0;

// Large buffers, kept off the stack.
char g_attribute_names[kAttributeNamesCapacity];
uint8_t g_attribute_value[kAttributeValueCapacity];

void NoteNotKept(const char* name) {
  size_t length = std::strlen(name) + 1;
  if (g_not_kept_length + length > sizeof g_not_kept) return;
  std::memcpy(g_not_kept + g_not_kept_length, name, length);
  g_not_kept_length += length;
}

}  // namespace

void CopyAttributes(int from, int to) {
  ssize_t listed;
  while ((listed = ::flistxattr(from, g_attribute_names, sizeof g_attribute_names)) < 0 && errno == EINTR) {
  }
  if (listed < 0) {
    // A file system without attributes has none to keep; a list that
    // cannot be read, or is too long, leaves all of them out.
    if (errno != ENOTSUP) NoteNotKept("*");
    return;
  }
  for (ssize_t at = 0; at < listed; at += static_cast<ssize_t>(std::strlen(g_attribute_names + at)) + 1) {
    const char* name = g_attribute_names + at;
    ssize_t length;
    while ((length = ::fgetxattr(from, name, g_attribute_value, sizeof g_attribute_value)) < 0 && errno == EINTR) {
    }
    int set = -1;
    if (length >= 0) {
      while ((set = ::fsetxattr(to, name, g_attribute_value, static_cast<size_t>(length), 0)) != 0 &&
             errno == EINTR) {
      }
    }
    if (set != 0) NoteNotKept(name);
  }
}

int KeepOwnerAndMode(int fd, const struct stat& old) {
  struct stat made;
  if (int failed = StatOf(fd, made)) return failed;
  if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
    while (::fchown(fd, old.st_uid, old.st_gid) != 0) {
      if (errno == EPERM) return -1;
      if (errno != EINTR) return errno;
    }
  }
  // After fchown, which may have cleared the set-user and set-group bits.
  while (::fchmod(fd, old.st_mode & 07777) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

void ForgetAttributesNotKept() { g_not_kept_length = 0; }

const char* AttributeNotKept(int index) {
  size_t at = 0;
  for (int i = 0; at < g_not_kept_length; ++i) {
    if (i == index) return g_not_kept + at;
    at += std::strlen(g_not_kept + at) + 1;
  }
  return nullptr;
}

}  // namespace b3d::host
