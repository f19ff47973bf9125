// Test entry for code that needs wx's base library (files, strings, log) but
// no window. A wx assertion fails the test.
#include <gtest/gtest.h>
#include <wx/init.h>

#include "fail_on_assert.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxInitializer wx(argc, argv);
  if (!wx.IsOk()) return 2;
  wxSetAssertHandler(kolvane::testing::FailOnAssert);
  return RUN_ALL_TESTS();
}
