/*
 * Gathers bytes in a fixed buffer until Flush writes them; the caller must flush last, as nothing
 * else sends the rest.
 */
#include "app/standard_error_line.h"

#include <cassert>
#include <cstring>

#include "host/process.h"

namespace b3d {

void StandardErrorLine::Put(const char* bytes, int count) {
  assert(count >= 0);
  while (count > 0) {
    // Only further bytes force this: exactly kCapacity bytes still leave in one write.
    if (length_ == kCapacity) Flush();
    assert(length_ >= 0 && length_ < kCapacity);
    int part = count < kCapacity - length_ ? count : kCapacity - length_;
    std::memcpy(buffer_ + length_, bytes, static_cast<size_t>(part));
    length_ += part;
    bytes += part;
    count -= part;
  }
}

void StandardErrorLine::Flush() {
  host::WriteToStandardError(buffer_, length_);
  length_ = 0;
}

}  // namespace b3d
