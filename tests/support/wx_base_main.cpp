// Test entry for code that needs wx's base library (files, strings, log) but
// no window. A wx assertion fails the test.
#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/string.h>

namespace {

// A wx assertion fails the test that is running: in the programs it would
// open a dialog in front of the user.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE_AT(file.utf8_string().c_str(), line)
      << "wx assertion in " << func.utf8_string() << ": " << cond.utf8_string() << " "
      << msg.utf8_string();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxInitializer wx(argc, argv);
  if (!wx.IsOk()) return 2;
  wxSetAssertHandler(FailOnAssert);
  return RUN_ALL_TESTS();
}
