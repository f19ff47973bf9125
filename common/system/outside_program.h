#pragma once
// Starting the help viewer and the text editor without waiting for them. The
// path is passed as one argument, never inside a command string, so spaces
// and any other characters in it stay part of the path.
#include <wx/string.h>

#include <functional>
#include <vector>

namespace kolvane {

// What shows the help file and what shows an output file: xdg-open for both
// on Linux; hh and Notepad on Windows.
extern const char kHelpViewerProgram[];
extern const char kTextEditorProgram[];

// Starts argv[0] with the other elements as its arguments; true when it
// started. A failure to start is reported through wx's log at once; a program
// that later ends with a failure status, with the path argv[1], when it ends.
bool StartDetached(const std::vector<wxString>& argv);

using ProgramStarter = std::function<bool(const std::vector<wxString>& argv)>;

}  // namespace kolvane
