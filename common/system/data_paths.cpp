#include "data_paths.h"

#include <wx/filename.h>

namespace kolvane {
namespace {

wxString Join(const wxString& a, const wxString& b) {
  return a + wxFileName::GetPathSeparator() + b;
}

// The folder and the four paths the ticks use, made together.
struct Paths {
  explicit Paths(const wxString& folder)
      : folder(folder),
        output(Join(folder, "Output")),
        settings{MakeFixedPath(Join(folder, "Settings_1.txt")),
                 MakeFixedPath(Join(folder, "Settings_2.txt"))},
        logs{MakeFixedPath(Join(output, "Output_1.txt")),
             MakeFixedPath(Join(output, "Output_2.txt"))} {}
  wxString folder;
  wxString output;
  FixedPath settings[2];
  FixedPath logs[2];
};

Paths& Current() {
  static Paths paths(wxString::FromUTF8(kDataFolderPath));
  return paths;
}

}  // namespace

wxString DataFolder() { return Current().folder; }

void SetDataFolderForTesting(const wxString& folder) { Current() = Paths(folder); }

const FixedPath& SettingsFile(int channel) { return Current().settings[channel]; }
const FixedPath& LogFile(int channel) { return Current().logs[channel]; }
wxString SettingsPath(int channel) { return SettingsFile(channel).text; }
wxString LogPath(int channel) { return LogFile(channel).text; }
wxString OutputFolder() { return Current().output; }
wxString HelpFilePath() { return Join(Join(DataFolder(), "Help Files"), "KLVN Help.chm"); }

}  // namespace kolvane
