// Fixed storage: no heap allocation while the program runs, and the same
// peak memory for a small and a large object. The plain build alone tells:
// the sanitizers replace the allocator, and their shadow memory grows with
// the work.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "run_helpers.h"

#ifndef B3D_SANITIZED
namespace b3d::testing {
namespace {

using MemoryTest = ProgramTest;

std::string Object(size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) {
    text += "vertex " + std::to_string(i) + ".5,-2.25,3\r\nface " + std::to_string(i) +
            ",2,3,4\r\n# note\r\n";
  }
  return text;
}

TEST_F(MemoryTest, NothingIsAllocatedOnTheHeap) {
  for (size_t size : {1000u, 300000u}) {
    SCOPED_TRACE(size);
    WriteFile(InDir("in.b3d"), Object(size));
    SessionOptions options = Options();
    options.environment = {std::string("LD_PRELOAD=") + B3D_ALLOC_COUNTER,
                           "B3D_ALLOC_LOG=" + InDir("allocations.log")};
    Outcome outcome = RunWithNames("in.b3d", "out.b3d", options);
    ASSERT_EQ(outcome.exit_code, 0);
    ASSERT_TRUE(FileExists(InDir("allocations.log")));
    EXPECT_EQ(ReadFile(InDir("allocations.log")).size(), 0u);
  }
}

// The code pages the process maps come and go with the machine's page
// cache, so its own memory is measured: the anonymous pages, sampled from
// the second prompt to the end.
TEST_F(MemoryTest, PeakMemoryDoesNotGrowWithTheObject) {
  long peak[2] = {0, 0};
  size_t sizes[2] = {1000, 8000000};
  for (int i = 0; i < 2; ++i) {
    WriteFile(InDir("in.b3d"), Object(sizes[i]));
    PtySession session(kProgram, Options());
    ASSERT_TRUE(session.WaitForText(kFirstPrompt));
    session.Type("in.b3d\r");
    ASSERT_TRUE(session.WaitForText(kSecondPrompt));
    peak[i] = session.AnonymousKib();
    session.Type("out.b3d\r");
    while (!session.Exited()) {
      peak[i] = std::max(peak[i], session.AnonymousKib());
      usleep(500);
    }
    ASSERT_EQ(session.Finish(), 0);
  }
  EXPECT_GT(peak[0], 0);
  EXPECT_LE(std::labs(peak[1] - peak[0]), 64) << peak[0] << " KiB and " << peak[1] << " KiB";
  RecordProperty("anonymous_kib_small", static_cast<int>(peak[0]));
  RecordProperty("anonymous_kib_large", static_cast<int>(peak[1]));
}

}  // namespace
}  // namespace b3d::testing
#endif  // B3D_SANITIZED
