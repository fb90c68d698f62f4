#pragma once

#include <cassert>
#include <new>

namespace b3d {

/// The state of one run, made anew in fixed storage when the run begins and
/// gone when it returns, so that nothing carries over to the next run. Not
/// on the stack, which is 1 MB on Windows, and not on the heap. One run of
/// a kind at a time.
template <typename Run>
class FreshRun {
 public:
  FreshRun() : run_(Make()) {}
  ~FreshRun() {
    run_.~Run();
    in_use_ = false;
  }
  FreshRun(const FreshRun&) = delete;
  FreshRun& operator=(const FreshRun&) = delete;

  Run* operator->() { return &run_; }

 private:
  // Zeroed, then made, as fixed storage of its own would be.
  static Run& Make() {
    assert(!in_use_);
    in_use_ = true;
    return *::new (static_cast<void*>(storage_)) Run();
  }

  alignas(Run) static inline unsigned char storage_[sizeof(Run)];
  static inline bool in_use_ = false;
  Run& run_;
};

}  // namespace b3d
