#include "outside_program.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/process.h>
#include <wx/utils.h>

#include <set>

#ifdef _WIN32
#include "windows_command_line.h"
#endif

namespace kolvane {

#ifdef _WIN32
const char kHelpViewerProgram[] = "hh";
const char kTextEditorProgram[] = "Notepad";
#else
const char kHelpViewerProgram[] = "xdg-open";
const char kTextEditorProgram[] = "xdg-open";
#endif

namespace {

// The program's full path: as given when it holds a '/', else found on PATH.
// Empty when there is no such executable file.
wxString FindProgram(const wxString& program) {
  if (program.find_first_of(wxFileName::GetPathSeparators()) != wxString::npos) {
    return wxFileName::IsFileExecutable(program) ? program : wxString();
  }
  wxPathList path;
  path.AddEnvList("PATH");
#ifdef _WIN32
  // A bare name on Windows is the program file with ".exe".
  return path.FindAbsoluteValidPath(program + ".exe");
#else
  const wxString found = path.FindAbsoluteValidPath(program);
  return !found.empty() && wxFileName::IsFileExecutable(found) ? found : wxString();
#endif
}

// Waits, without blocking anyone, for a started viewer to end. A viewer that
// ends with a failure (xdg-open with no program for a .chm file, say) showed
// nothing: the user is told, with the file's path, instead of seeing nothing
// happen at all.
class ViewerWatch : public wxProcess {
 public:
  ViewerWatch(const wxString& program, const wxString& path) : program_(program), path_(path) {
    Watching().insert(this);
  }

  void OnTerminate(int, int status) override {
    if (status != 0) {
      wxLogError(_("Could not show \"%s\": \"%s\" ended with status %d."), path_, program_, status);
    }
    Watching().erase(this);
    delete this;
  }

  // Every watch still waiting; a watch lives until its viewer ends.
  static std::set<ViewerWatch*>& Watching() {
    static std::set<ViewerWatch*> watching;
    return watching;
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
  auto* watch = new ViewerWatch(argv[0], argv.size() > 1 ? argv[1] : wxString());
  long started = 0;
  unsigned long error = 0;
  {
    // wx would log its own words too; the user is told once, below.
    wxLogNull quiet;
#ifdef _WIN32
    // wxMSW joins an argument array without doubling the backslashes that
    // come before its closing quotes; the command line is made here.
    std::vector<wxString> full(argv);
    full[0] = program;
    started = wxExecute(WindowsCommandLine(full), wxEXEC_ASYNC, watch);
#else
    std::vector<const wxChar*> args;
    args.push_back(program.wc_str());
    for (std::size_t i = 1; i < argv.size(); ++i) args.push_back(argv[i].wc_str());
    args.push_back(nullptr);
    started = wxExecute(args.data(), wxEXEC_ASYNC, watch);
#endif
    error = wxSysErrorCode();
  }
  if (started != 0) return true;
  ViewerWatch::Watching().erase(watch);
  delete watch;
  wxLogSysError(static_cast<long>(error), _("Could not start \"%s\"."), argv[0]);
  return false;
}

}  // namespace kolvane
