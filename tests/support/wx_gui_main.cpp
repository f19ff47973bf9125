// Test entry for windows: a real wx application on the X display (Xvfb in
// CI; under wine on Windows). A wx assertion, or on GTK a GLib/GTK warning or
// critical, fails the test that is running instead of opening a dialog or
// scrolling by.
#ifdef __WXGTK__
#include <glib.h>
#endif
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <string>

#include "fail_on_assert.h"

namespace {

class TestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

#ifdef __WXGTK__
GLogWriterOutput FailOnWarning(GLogLevelFlags level, const GLogField* fields, gsize n_fields,
                               gpointer) {
  if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) {
    std::string message;
    for (gsize i = 0; i < n_fields; ++i) {
      if (std::string(fields[i].key) == "MESSAGE" && fields[i].length < 0) {
        message = static_cast<const char*>(fields[i].value);
      }
    }
    ADD_FAILURE() << "GLib/GTK warning: " << message;
  }
  return g_log_writer_default(level, fields, n_fields, nullptr);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
#ifdef __WXGTK__
  g_log_set_writer_func(FailOnWarning, nullptr, nullptr);
#endif
  wxApp::SetInstance(new TestApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 2;
  wxSetAssertHandler(kolvane::testing::FailOnAssert);
  const int result = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
