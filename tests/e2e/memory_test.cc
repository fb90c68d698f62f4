// Fixed storage: no heap allocation while the program runs, and the same
// peak memory for a small and a large object.
#include <cstdlib>

#include "run_helpers.h"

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
#ifdef B3D_SANITIZED
  GTEST_SKIP() << "the sanitizers replace the allocator";
#endif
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

TEST_F(MemoryTest, PeakMemoryDoesNotGrowWithTheObject) {
#ifdef B3D_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory grows with the work";
#endif
  long peak[2] = {0, 0};
  size_t sizes[2] = {1000, 8000000};
  for (int i = 0; i < 2; ++i) {
    WriteFile(InDir("in.b3d"), Object(sizes[i]));
    SessionOptions options = Options();
    options.fixed_addresses = true;  // or the libraries' placement alone moves the figure
    PtySession session(kProgram, options);
    ASSERT_TRUE(session.WaitForText(kFirstPrompt));
    session.Type("in.b3d\r");
    ASSERT_TRUE(session.WaitForText(kSecondPrompt));
    session.Type("out.b3d\r");
    ASSERT_EQ(session.WaitBlocking(), 0);
    peak[i] = session.PeakMemoryKib();
  }
  EXPECT_LE(std::labs(peak[1] - peak[0]), 64) << peak[0] << " KiB and " << peak[1] << " KiB";
}

}  // namespace
}  // namespace b3d::testing
