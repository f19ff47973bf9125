#pragma once
// The system's part of starting an outside program (outside_program_posix.cpp,
// outside_program_windows.cpp); outside_program.cpp holds what both share.
#include <wx/filefn.h>
#include <wx/process.h>
#include <wx/string.h>

#include <vector>

namespace kolvane::outside_program {

// The full path of the executable file a bare program name means on the
// search path `path`; empty when there is none.
wxString FindOnSearchPath(const wxPathList& path, const wxString& program);

// Starts `program` (a full path) with argv[1], argv[2], ... as its arguments,
// without waiting; `watch` is told when it ends. wxExecute's result: the
// process id, 0 when it could not start.
long ExecuteWithoutWaiting(const wxString& program, const std::vector<wxString>& argv, wxProcess* watch);

}  // namespace kolvane::outside_program
