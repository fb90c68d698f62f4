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

// The read and write calls themselves: -1 with `errnum` set where they
// fail. On x86-64 they are made with the processor's own instruction, as
// the C library makes them: its wrapper is one level more for the return
// after the call, which cost 3 percent of a run. The sanitizers' builds
// keep the wrappers, which check the bytes handed to them.
#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
inline ssize_t SystemCall3(long number, long a, long b, long c, int& errnum) {
  long result;
  // The kernel's convention: the number in rax, the arguments in rdi, rsi
  // and rdx; rcx and r11 are lost; a failure comes back as -errno.
  asm volatile("syscall" : "=a"(result) : "0"(number), "D"(a), "S"(b), "d"(c) : "rcx", "r11", "memory");
  if (result < 0 && result > -4096) {
    errnum = static_cast<int>(-result);
    return -1;
  }
  return result;
}
inline ssize_t SystemRead(int handle, uint8_t* buffer, int capacity, int& errnum) {
  return SystemCall3(0, handle, reinterpret_cast<long>(buffer), capacity, errnum);  // read
}
inline ssize_t SystemWrite(int handle, const uint8_t* bytes, int count, int& errnum) {
  return SystemCall3(1, handle, reinterpret_cast<long>(bytes), count, errnum);  // write
}
#else
inline ssize_t SystemRead(int handle, uint8_t* buffer, int capacity, int& errnum) {
  ssize_t got = ::read(handle, buffer, static_cast<size_t>(capacity));
  errnum = errno;
  return got;
}
inline ssize_t SystemWrite(int handle, const uint8_t* bytes, int count, int& errnum) {
  ssize_t took = ::write(handle, bytes, static_cast<size_t>(count));
  errnum = errno;
  return took;
}
#endif

// A stop is the host's to report: it returns it before any call.
inline IoResult ReadInLine(FileHost& host, int handle, uint8_t* buffer, int capacity) {
  if (TerminationSignalled() || BreakSignalled()) return host.Read(handle, buffer, capacity);
  int errnum = 0;
  ssize_t got = SystemRead(handle, buffer, capacity, errnum);
  if (got >= 0) return {static_cast<int>(got), kNoError};
  return ReadInLineFailed(host, handle, buffer, capacity, errnum);
}

inline IoResult WriteInLine(FileHost& host, int handle, const uint8_t* bytes, int count) {
  if (count == 0 || TerminationSignalled() || BreakSignalled()) return host.Write(handle, bytes, count);
  int errnum = 0;
  ssize_t took = SystemWrite(handle, bytes, count, errnum);
  if (took == count) return {count, kNoError};
  return WriteInLineCut(host, handle, bytes, count, took, errnum);
}

}  // namespace b3d::host
