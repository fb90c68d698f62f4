#pragma once

#include "app/conversion.h"
#include "app/failure_line.h"
#include "host/files.h"

namespace b3d {

/// What the forms without a dialogue say on standard error of what the
/// line loop meets on its way: each warning a line of its own, naming the
/// source.
class ConversionWarnings final : public ConversionWatcher {
 public:
  /// Warnings go to `sink` and name `source` (which must stay valid while
  /// the conversion runs).
  void Watch(LineSink& sink, const char* source) {
    sink_ = &sink;
    source_ = source;
  }
  void OnLongLine(uint64_t number) override;
  void OnEarlyCtrlZ(uint64_t number) override;
  void OnNotMirrored(uint64_t number, const uint8_t* key, int length) override;
  void OnTurnedCornersNamed(uint64_t number) override;
  void OnCylinderNotExact(uint64_t number) override;

 private:
  LineSink* sink_ = nullptr;
  const char* source_ = "";
};

/// What the forms without a dialogue say on standard error once a
/// conversion of `source` to `target` has ended: that it was no object, an
/// attribute not kept, a file left behind, or the failure line of the step
/// that failed. Each line goes out whole.
void PutConversionEnd(LineSink& sink, Conversion& conversion, host::FileHost& files,
                      const char* source, const char* target);

}  // namespace b3d
