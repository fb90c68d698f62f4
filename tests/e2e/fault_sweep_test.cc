// Makes the Nth open, read, write or close of the source or the target fail,
// N = 1, 2, ... until the fault no longer fires, once for a fault that
// passes and once for one that stays. Each run must stop with the right
// number at the right step and never touch the source. A new target that
// was not written whole is not left behind; a target written in place (it
// has a second name, and the calls that write the mirror over it at the
// close are made on its own name, which strace matches) keeps its old
// bytes when the room for the mirror is not there, and when the copy over
// it fails, the whole mirror is kept in a file the report names.
#include <algorithm>
#include <cstdlib>
#include <ostream>

#include "run_helpers.h"

namespace b3d::testing {
namespace {

constexpr int kLines = 30;
const std::string kLine = "vertex 1.000,2.000,3.000";    // 26 bytes with CR LF
const std::string kMirrored = "vertex -1.000,2.000,3.000";  // 27 bytes with CR LF
constexpr int kBlock = 128;

std::string Repeat(const std::string& line) {
  std::string text;
  for (int i = 0; i < kLines; ++i) text += line + "\r\n";
  return text;
}

const std::string kSource = Repeat(kLine);
const std::string kTarget = Repeat(kMirrored);
const std::string kOldTarget = "; the old target\r\n";

struct Expected {
  bool fires = true;
  int number = 0;
  const char* location = "";
  int target_bytes = -1;  // -1: no target at all; -2: the old target as it was
  bool mirror_kept = false;  // the whole mirror in a file the report names: its own, or the target
};

// Where a failure of the Nth read of the source stops the run; the new
// target is not left behind.
Expected AfterReadFault(int n) {
  int size = static_cast<int>(kSource.size());
  int blocks = (size + kBlock - 1) / kBlock;
  if (n > blocks + 1) return {false};  // the read after the last block gives 0 bytes
  int first_byte = std::min((n - 1) * kBlock, size);
  int line_length = static_cast<int>(kLine.size()) + 2;
  // A block that starts a line is fetched by the end test, any other by the read.
  const char* where = first_byte % line_length == 0 ? "0000:0291" : "0000:02B0";
  return {true, 162, where, -1};
}

// The whole mirror is copied over the target in one write.
Expected AfterCopyFault(int n) {
  if (n == 1) return {true, 101, "0000:0317", -2, true};
  return {false};
}

Expected AfterReserveFault(int n) {
  if (n == 1) return {true, 101, "0000:0317", -2};
  return {false};
}

Expected AfterSourceOpenFault(int n) {
  if (n == 1) return {true, 5, "0000:0214", -1};
  return {false};
}

Expected AfterTargetOpenFault(int n) {
  if (n == 1) return {true, 5, "0000:0278", -2};
  return {false};
}

Expected AfterSourceCloseFault(int n) {
  if (n == 1) return {true, 6, "0000:0309", -1};
  return {false};
}

// The target's close, after the whole mirror was copied over it and
// synced: the failure is told, and that the mirror is in the target.
Expected AfterTargetCloseFault(int n) {
  if (n == 1) return {true, 6, "0000:0317", static_cast<int>(kTarget.size()), true};
  return {false};
}

struct Fault {
  const char* syscall;
  const char* errno_name;
  bool on_target;
  Expected (*expected)(int n);
};

// Names the fault in test listings instead of dumping its bytes.
void PrintTo(const Fault& fault, std::ostream* out) {
  *out << fault.syscall << " of the " << (fault.on_target ? "target" : "source") << " fails with "
       << fault.errno_name;
}

class FaultSweep : public ProgramTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(FaultSweep, EachFaultStopsTheRunWhereItHappened) {
  if (std::string lack = StraceCannotInject(); !lack.empty()) B3D_LACKING(lack);
  const Fault& fault = GetParam();
  for (bool persistent : {false, true}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(fault.syscall) + " fault " + std::to_string(n) +
                   (persistent ? "+" : ""));
      std::remove(InDir("out.b3d").c_str());
      std::remove(InDir("second.b3d").c_str());
      WriteFile(InDir("in.b3d"), kSource);
      if (fault.on_target) {
        WriteFile(InDir("out.b3d"), kOldTarget);
        ASSERT_EQ(link(InDir("out.b3d").c_str(), InDir("second.b3d").c_str()), 0);
      }
      SessionOptions options = Options();
      std::string inject = std::string("inject=") + fault.syscall + ":error=" + fault.errno_name +
                           ":when=" + std::to_string(n) + (persistent ? "+" : "");
      // The name as typed matches the open, the full path the calls on its descriptor.
      const char* name = fault.on_target ? "out.b3d" : "in.b3d";
      options.wrapper = {"strace", "-o", "/dev/null", "-qq", "-e", inject, "-P", name, "-P", InDir(name)};
      Outcome outcome = RunWithNames("in.b3d", "out.b3d", options);
      Expected expected = fault.expected(n);
      EXPECT_EQ(ReadFile(InDir("in.b3d")), kSource);
      if (!expected.fires) {
        EXPECT_EQ(outcome.exit_code, 0);
        EXPECT_EQ(ReadFile(InDir("out.b3d")), kTarget);
        break;
      }
      EXPECT_EQ(outcome.exit_code, expected.number);
      std::string report = Report(expected.number, expected.location);
      EXPECT_EQ(outcome.output.substr(0, report.size()), report);
      if (expected.mirror_kept) {
        const std::string note = "Die Spiegelung liegt in ";
        ASSERT_EQ(outcome.output.compare(report.size(), note.size(), note), 0) << outcome.output;
        ASSERT_TRUE(outcome.output.ends_with("\r\n")) << outcome.output;
        std::string kept = outcome.output.substr(report.size() + note.size());
        kept.resize(kept.size() - 2);
        EXPECT_EQ(ReadFile(kept), kTarget);
        if (kept != InDir("out.b3d")) unlink(kept.c_str());
      } else {
        EXPECT_EQ(outcome.output, report);
      }
      EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
      if (expected.target_bytes == -1) {
        EXPECT_FALSE(FileExists(InDir("out.b3d")));
      } else if (expected.target_bytes == -2) {
        EXPECT_EQ(ReadFile(InDir("out.b3d")), kOldTarget);
      } else {
        EXPECT_EQ(ReadFile(InDir("out.b3d")),
                  kTarget.substr(0, static_cast<size_t>(expected.target_bytes)));
      }
      ASSERT_LT(n, 20) << "the fault never stopped firing";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, FaultSweep,
    ::testing::Values(Fault{"read", "EIO", false, AfterReadFault},
                      Fault{"pwrite64", "ENOSPC", true, AfterCopyFault},
                      Fault{"fallocate", "ENOSPC", true, AfterReserveFault},
                      Fault{"openat", "EACCES", false, AfterSourceOpenFault},
                      Fault{"openat", "EACCES", true, AfterTargetOpenFault},
                      Fault{"close", "EIO", false, AfterSourceCloseFault},
                      Fault{"close", "EIO", true, AfterTargetCloseFault}),
    [](const ::testing::TestParamInfo<Fault>& info) {
      return std::string(info.param.on_target ? "Target" : "Source") + "_" + info.param.syscall;
    });

}  // namespace
}  // namespace b3d::testing
