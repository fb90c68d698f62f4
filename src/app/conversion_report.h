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
  /// Not in a tree: an animated file's parts are not looked at one by one.
  static constexpr int kAlone = -1;
  /// Warnings go to `sink` and name `source` (which must stay valid while
  /// the conversion runs). `depth`: how many folders below the source
  /// folder of a walk the file lies, so that each part an animated file
  /// names outside the tree, or as a DirectX object, is named too.
  void Watch(LineSink& sink, const char* source, int depth = kAlone) {
    sink_ = &sink;
    source_ = source;
    depth_ = depth;
  }
  void OnLongLine(uint64_t number) override;
  void OnEarlyCtrlZ(uint64_t number) override;
  void OnNotMirrored(uint64_t number, const uint8_t* key, int length) override;
  void OnTurnedCornersNamed(uint64_t number) override;
  void OnCylinderNotExact(uint64_t number) override;
  void OnObjectsNamed(uint64_t number, const uint8_t* line, int from, int to) override;

 private:
  LineSink* sink_ = nullptr;
  const char* source_ = "";
  int depth_ = kAlone;
  char part_[4096 + 1];  // a part's name as the animated file gives it, for its line
};

/// What the forms without a dialogue say on standard error once a
/// conversion of `source` to `target` has ended: that it was no object, an
/// attribute not kept, a file left behind, or the failure line of the step
/// that failed. Each line goes out whole. An animated object mirrored
/// `alone`, not in a walk that mirrors its parts too, is said to move
/// objects that stay as they were.
void PutConversionEnd(LineSink& sink, Conversion& conversion, host::FileHost& files,
                      const char* source, const char* target, bool alone);

}  // namespace b3d
