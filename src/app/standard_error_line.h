#pragma once

#include <cstdint>

#include "app/failure_line.h"

namespace b3d {

/// Collects a line for standard error and writes it in one call when it
/// fits, so that it stays one line among those of other programs writing
/// to the same place (make -j, a shell loop's log).
class StandardErrorLine final : public LineSink {
 public:
  void Put(const char* bytes, int count) override;
  void Flush() override;

 private:
  static constexpr int kCapacity = 4096 + 128;  // a path as long as Linux takes, and the text
  uint8_t buffer_[kCapacity];
  int length_ = 0;
};

}  // namespace b3d
