#pragma once

// The place of a target: its name followed part by part, each link's text
// put in its place, to the folder that holds it, opened, and a final name.

#include <limits.h>
#include <sys/stat.h>

#include <cstddef>

namespace b3d::host {

/// The longest path and its terminating zero.
constexpr size_t kPathCapacity = PATH_MAX + 1;

/// Where a name finally leads: the folder, opened, and the final name in
/// it, with the status of the file there when there is one. As root, the
/// owner of a symlink of another user's that the way went through, which
/// the file must have too (-1 when there is none).
struct Place {
  int folder = -1;
  bool exists = false;
  struct stat status {};
  long must_own = -1;
};

/// A name that goes through /proc (/dev/stdout, /dev/fd/1) leads through
/// links that name no path; it is left to the kernel to follow.
constexpr int kLeftToKernel = -1;

/// Follows `path` part by part, each part looked at without following it,
/// each link's text put in its place: 0 with `place` filled, the folder
/// open; kLeftToKernel; or errno. A name that ends in no file's name (a
/// slash, ".", "..") is EISDIR. The final name goes to `final_name`.
int FindPlace(const char* path, Place& place, char (&final_name)[NAME_MAX + 1]);

}  // namespace b3d::host
