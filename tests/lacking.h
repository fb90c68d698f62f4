#pragma once

// What a test needs of the machine it runs on. A test that lacks it cannot
// do its work. Under CI (CI=true) that fails the test, naming what is
// missing, so that a missing tool never passes for a test that passed;
// elsewhere the test is skipped, and counted among the skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace b3d::testing {

inline bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

/// What keeps strace from doing what a test needs of it, or "" when
/// nothing does: `options` are a trial run's, `use` says what for.
inline std::string StraceLack(const std::string& options, const char* use) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) return "strace (not installed)";
  std::string trial = "strace -o /dev/null -qq " + options + " true >/dev/null 2>&1";
  if (std::system(trial.c_str()) != 0) {
    return std::string("strace able to ") + use + " (ptrace is not allowed here)";
  }
  return "";
}
inline std::string StraceCannotTrace() { return StraceLack("", "trace"); }
inline std::string StraceCannotInject() {
  return StraceLack("-e inject=getpid:error=EIO", "inject faults");
}

}  // namespace b3d::testing

/// Ends the test, which lacks `what`: a failure under CI, a skip elsewhere.
#define B3D_LACKING(what)                                                                \
  do {                                                                                   \
    if (::b3d::testing::UnderCi()) FAIL() << "lacks " << (what) << " (CI=true)";        \
    GTEST_SKIP() << "lacks " << (what);                                                  \
  } while (false)
