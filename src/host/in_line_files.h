#pragma once

// A regular file's reads and writes, made where the line files ask for
// them: the system call sits in the caller's loop, with no call through the
// host in between. The return from a system call costs time for each level
// of calls it goes up through (a few percent of a run for each), and the
// line loop makes two such calls for every 128 bytes.
//
//   IoResult ReadInLine(FileHost& host, int handle, uint8_t* buffer, int capacity);
//   IoResult WriteInLine(FileHost& host, int handle, const uint8_t* bytes, int count);
//
// Each gives what host.Read() or host.Write() would give, and makes the
// same calls; only for a handle of a host whose TransfersInLine() is true.
// Whatever is not the usual case (a stop, a failure, a short write) they
// hand to the host, or finish as it would.

#ifdef _WIN32
#include "host/win32/in_line_files.h"
#else
#include "host/linux/in_line_files.h"
#endif
