#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "host/files.h"
#include "host/signals.h"

namespace b3d::host {

/// What ReadInLine() and WriteInLine() leave out of line: a read that
/// failed with `errnum`, and a write that took `took` of `count` bytes
/// (-1: it failed with `errnum`). Both end as LinuxFiles would.
IoResult ReadInLineFailed(FileHost& host, int handle, uint8_t* buffer, int capacity, int errnum);
IoResult WriteInLineCut(FileHost& host, int handle, const uint8_t* bytes, int count, ssize_t took,
                        int errnum);

// A stop is the host's to report: it returns it before any call.
inline IoResult ReadInLine(FileHost& host, int handle, uint8_t* buffer, int capacity) {
  if (TerminationSignalled() || BreakSignalled()) return host.Read(handle, buffer, capacity);
  ssize_t got = ::read(handle, buffer, static_cast<size_t>(capacity));
  if (got >= 0) return {static_cast<int>(got), kNoError};
  return ReadInLineFailed(host, handle, buffer, capacity, errno);
}

inline IoResult WriteInLine(FileHost& host, int handle, const uint8_t* bytes, int count) {
  if (count == 0 || TerminationSignalled() || BreakSignalled()) return host.Write(handle, bytes, count);
  ssize_t took = ::write(handle, bytes, static_cast<size_t>(count));
  if (took == count) return {count, kNoError};
  return WriteInLineCut(host, handle, bytes, count, took, errno);
}

}  // namespace b3d::host
