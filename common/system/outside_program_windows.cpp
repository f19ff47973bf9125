// Outside programs on Windows: the HTML Help viewer (hh) for the help file,
// Notepad for output files; a program is started from a command line.
#include <wx/utils.h>

#include "outside_program.h"
#include "outside_program_calls.h"
#include "windows_command_line.h"

namespace kolvane {

const char kHelpViewerProgram[] = "hh";
const char kTextEditorProgram[] = "Notepad";

namespace outside_program {

wxString FindOnSearchPath(const wxPathList& path, const wxString& program) {
  // A bare name on Windows is the program file with ".exe".
  return path.FindAbsoluteValidPath(program + ".exe");
}

long ExecuteWithoutWaiting(const wxString& program, const std::vector<wxString>& argv, wxProcess* watch) {
  // wxMSW joins an argument array without doubling the backslashes that
  // come before its closing quotes; the command line is made here.
  std::vector<wxString> full(argv);
  full[0] = program;
  return wxExecute(WindowsCommandLine(full), wxEXEC_ASYNC, watch);
}

}  // namespace outside_program
}  // namespace kolvane
