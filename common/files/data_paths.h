#pragma once
// Every fixed path of the programs, under one data folder (KOLVANE_DATA_DIR,
// chosen when building). The programs read no command line or environment;
// only tests move the folder, through SetDataFolderForTesting.
#include <wx/string.h>

namespace kolvane {

wxString DataFolder();
void SetDataFolderForTesting(const wxString& folder);

// channel is 0 or 1: Settings_1.txt, Settings_2.txt
wxString SettingsPath(int channel);
// channel is 0 or 1: Output/Output_1.txt, Output/Output_2.txt
wxString LogPath(int channel);
wxString OutputFolder();
wxString HelpFilePath();

}  // namespace kolvane
