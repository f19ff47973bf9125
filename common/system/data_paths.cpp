/*
 * Builds the programs' fixed paths by joining set names to one data folder, all in the
 * initializers of a single constructor; it neither creates nor looks for the files.
 */
#include "data_paths.h"

#include <wx/filename.h>

namespace kolvane {
namespace {

wxString Join(const wxString& a, const wxString& b) {
  return a + wxFileName::GetPathSeparator() + b;
}

}  // namespace

// Members are initialized in the order the class declares them, so output_ must stay declared
// before logs_, and logs_ before kept_, since the later ones are built from the earlier.
DataPaths::DataPaths(const wxString& folder)
    : folder_(folder),
      output_(Join(folder, "Output")),
      help_(Join(Join(folder, "Help Files"), "KLVN Help.chm")),
      settings_{MakeFixedPath(Join(folder, "Settings_1.txt")), MakeFixedPath(Join(folder, "Settings_2.txt"))},
      logs_{MakeFixedPath(Join(output_, "Output_1.txt")), MakeFixedPath(Join(output_, "Output_2.txt"))},
      kept_{MakeFixedPath(logs_[0].text + ".waiting"), MakeFixedPath(logs_[1].text + ".waiting")},
      protection_(MakeFixedPath(Join(folder, kProtectionFileName))),
      trips_(MakeFixedPath(Join(output_, "Trips.txt"))),
      events_(MakeFixedPath(Join(output_, "Events.txt"))),
      network_(MakeFixedPath(Join(folder, "Network.txt"))) {}

DataPaths ProgramDataPaths() { return DataPaths(wxString::FromUTF8(kDataFolderPath)); }

}  // namespace kolvane
