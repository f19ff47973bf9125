// Test entry for code that needs wx's base library (files, strings, log) but
// no window.
#include <gtest/gtest.h>
#include <wx/init.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxInitializer wx(argc, argv);
  if (!wx.IsOk()) return 2;
  return RUN_ALL_TESTS();
}
