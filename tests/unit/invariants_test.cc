// The sanitizers' build is a Debug build that checks every assertion: a
// broken invariant there ends the program at once, where a Release build
// would read or write past what it owns.
#include <gtest/gtest.h>

#include "text/byte_words.h"
#include "text/line_buffer.h"
#include "text/line_text.h"

#if defined(B3D_SANITIZED) && defined(NDEBUG)
#error "the sanitizers' build checks no assertion: it must be a Debug build, without NDEBUG"
#endif

namespace b3d {
namespace {

#ifndef NDEBUG
LineBuffer g_line;

TEST(InvariantsDeathTest, ABrokenInvariantEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const LineText text("abc");
  EXPECT_DEATH(text.At(0), "position >= 1");
  EXPECT_DEATH(text.At(4), "position <= length_");
  g_line.Clear();
  EXPECT_DEATH(g_line.RemoveAt(0), "offset < length_");
  EXPECT_DEATH(g_line.SetLength(LineBuffer::kCapacity + LineBuffer::kGrowth + 1), "length <=");
  EXPECT_DEATH(Lowest(0), "bits != 0");
  uint8_t bytes[8] = {};
  EXPECT_DEATH(LoadTail(bytes, bytes + 8, bytes), "count < 8");
}
#endif

}  // namespace
}  // namespace b3d
