#include "outside_program.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/utils.h>

namespace kolvane {

const char kOpenerProgram[] = "xdg-open";

namespace {

// The program's full path: as given when it holds a '/', else found on PATH.
// Empty when there is no such executable file.
wxString FindProgram(const wxString& program) {
  if (program.Contains("/")) return wxFileName::IsFileExecutable(program) ? program : wxString();
  wxPathList path;
  path.AddEnvList("PATH");
  const wxString found = path.FindAbsoluteValidPath(program);
  return !found.empty() && wxFileName::IsFileExecutable(found) ? found : wxString();
}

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
  std::vector<const wxChar*> args;
  args.push_back(program.wc_str());
  for (std::size_t i = 1; i < argv.size(); ++i) args.push_back(argv[i].wc_str());
  args.push_back(nullptr);
  if (wxExecute(args.data(), wxEXEC_ASYNC) != 0) return true;
  wxLogError(_("Could not start \"%s\"."), argv[0]);
  return false;
}

}  // namespace kolvane
