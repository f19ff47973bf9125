// The running mark as the installer looks for it: a named mutex it can open
// for waiting (SYNCHRONIZE), there once a program holds it.
#include <windows.h>

#include <gtest/gtest.h>

#include "running_mark.h"

namespace kolvane {
namespace {

bool MarkIsThere() {
  const HANDLE mark = OpenMutexW(SYNCHRONIZE, FALSE, KOLVANE_RUNNING_MARK);
  if (!mark) return false;
  CloseHandle(mark);
  return true;
}

TEST(RunningMark, IsThereWhileAProgramHoldsIt) {
  ASSERT_FALSE(MarkIsThere()) << "a program of this session holds the mark already";
  HoldRunningMark();
  EXPECT_TRUE(MarkIsThere());
  HoldRunningMark();  // a second program's call opens the same mark
  EXPECT_TRUE(MarkIsThere());
}

}  // namespace
}  // namespace kolvane
