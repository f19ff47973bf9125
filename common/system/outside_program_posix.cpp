// Outside programs on Linux: xdg-open shows the help file and output files
// alike; a program is started from an argument array.
#include <wx/filename.h>
#include <wx/utils.h>

#include "outside_program.h"
#include "outside_program_calls.h"

namespace kolvane {

const char kHelpViewerProgram[] = "xdg-open";
const char kTextEditorProgram[] = "xdg-open";

namespace outside_program {

wxString FindOnSearchPath(const wxPathList& path, const wxString& program) {
  const wxString found = path.FindAbsoluteValidPath(program);
  return !found.empty() && wxFileName::IsFileExecutable(found) ? found : wxString();
}

long ExecuteWithoutWaiting(const wxString& program, const std::vector<wxString>& argv, wxProcess* watch) {
  std::vector<const wxChar*> args;
  args.push_back(program.wc_str());
  for (std::size_t i = 1; i < argv.size(); ++i) args.push_back(argv[i].wc_str());
  args.push_back(nullptr);
  return wxExecute(args.data(), wxEXEC_ASYNC, watch);
}

}  // namespace outside_program
}  // namespace kolvane
