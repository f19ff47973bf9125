#include "outside_program.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/process.h>
#include <wx/utils.h>

#include <memory>

#include "outside_program_calls.h"

namespace kolvane {
namespace {

// The program's full path: as given when it holds a path separator, else
// found on PATH. Empty when there is no such executable file.
wxString FindProgram(const wxString& program) {
  if (program.find_first_of(wxFileName::GetPathSeparators()) != wxString::npos) {
    return wxFileName::IsFileExecutable(program) ? program : wxString();
  }
  wxPathList path;
  path.AddEnvList("PATH");
  return outside_program::FindOnSearchPath(path, program);
}

// Waits, without blocking anyone, for a started viewer to end. A viewer that
// ends with a failure (xdg-open with no program for a .chm file, say) showed
// nothing: the user is told, with the file's path, instead of seeing nothing
// happen at all.
//
// Once its viewer has started, a watch belongs to wx's execute machinery,
// which keeps it until the viewer ends and then calls OnTerminate, where the
// watch deletes itself (wx's own way for a wxProcess nobody else holds). A
// watch whose viewer never started is deleted at once by StartDetached.
class ViewerWatch : public wxProcess {
 public:
  ViewerWatch(const wxString& program, const wxString& path) : program_(program), path_(path) {}

  void OnTerminate(int, int status) override {
    if (status != 0) {
      wxLogError(_("Could not show \"%s\": \"%s\" ended with status %d."), path_, program_, status);
    }
    delete this;
  }

 private:
  wxString program_;
  wxString path_;
};

}  // namespace

bool StartDetached(const std::vector<wxString>& argv) {
  if (argv.empty()) return false;
  // wxExecute starts the program in a child without waiting and reports a
  // program that cannot be run only on the child's standard error, so a
  // missing program is looked for first.
  const wxString program = FindProgram(argv[0]);
  if (program.empty()) {
    wxLogError(_("Could not start \"%s\": no such program."), argv[0]);
    return false;
  }
  auto watch = std::make_unique<ViewerWatch>(argv[0], argv.size() > 1 ? argv[1] : wxString());
  long started = 0;
  unsigned long error = 0;
  {
    // wx would log its own words too; the user is told once, below.
    wxLogNull quiet;
    started = outside_program::ExecuteWithoutWaiting(program, argv, watch.get());
    error = wxSysErrorCode();
  }
  if (started != 0) {
    watch.release();  // wx's now, until the viewer ends
    return true;
  }
  wxLogSysError(static_cast<long>(error), _("Could not start \"%s\"."), argv[0]);
  return false;
}

}  // namespace kolvane
