#pragma once
// A wx assertion fails the test that is running: in the programs it would
// open a dialog in front of the user (and under Xvfb nobody closes it).
// Both test entries install it with wxSetAssertHandler.
#include <gtest/gtest.h>
#include <wx/string.h>

namespace kolvane::testing {

inline void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                         const wxString& msg) {
  ADD_FAILURE_AT(file.utf8_string().c_str(), line)
      << "wx assertion in " << func.utf8_string() << ": " << cond.utf8_string() << " "
      << msg.utf8_string();
}

}  // namespace kolvane::testing
