#pragma once

// What a new file takes of the old file it replaces: its owner, group and
// mode, and its extended attributes, with a note of each that it could
// not take.

#include <sys/stat.h>

namespace b3d::host {

/// The file `fd` takes the owner, group and mode of `old`: 0; -1 when the
/// owner cannot be given; or errno.
int KeepOwnerAndMode(int fd, const struct stat& old);

/// Every extended attribute of the file `from`, POSIX ACLs among them, is
/// given to the file `to`, after its mode (an ACL sets the mode's group
/// bits). One that cannot be read or set is noted and left out; "*" notes
/// a list that cannot be read at all.
void CopyAttributes(int from, int to);

/// The notes of the last copy forgotten, for the next one.
void ForgetAttributesNotKept();

/// The `index`th attribute the last copy left out, from 0; null past the
/// last.
const char* AttributeNotKept(int index);

}  // namespace b3d::host
