/*
 * Builds paths on request from one folder string, so a changed folder shows in the next path
 * built.
 */
#include "data_paths.h"

#include <wx/filename.h>

namespace kolvane {
namespace {

wxString& Folder() {
  // Initialised at the first call; the returned reference lets SetDataFolderForTesting overwrite
  // it.
  static wxString folder = wxString::FromUTF8(kDataFolderPath);
  return folder;
}

wxString Join(const wxString& a, const wxString& b) {
  return a + wxFileName::GetPathSeparator() + b;
}

}  // namespace

wxString DataFolder() { return Folder(); }

void SetDataFolderForTesting(const wxString& folder) { Folder() = folder; }

wxString SettingsPath(int channel) {
  // Channels count from 0, file names from 1: channel 0 gives Settings_1.txt.
  return Join(DataFolder(), wxString::Format("Settings_%d.txt", channel + 1));
}

wxString OutputFolder() { return Join(DataFolder(), "Output"); }

wxString LogPath(int channel) {
  return Join(OutputFolder(), wxString::Format("Output_%d.txt", channel + 1));
}

wxString HelpFilePath() { return Join(Join(DataFolder(), "Help Files"), "KLVN Help.chm"); }

}  // namespace kolvane
