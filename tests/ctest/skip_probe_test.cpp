// Cases for the check that CTest reports what GoogleTest found: one that
// passes, one that skips, one that fails and then skips.
#include <gtest/gtest.h>

TEST(SkipProbe, Passes) { EXPECT_EQ(2, 1 + 1); }

TEST(SkipProbe, Skips) { GTEST_SKIP() << "nothing to run here"; }

TEST(SkipProbe, FailsThenSkips) {
  ADD_FAILURE() << "a failure before the skip";
  GTEST_SKIP();
}
