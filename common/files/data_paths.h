#pragma once
// Every fixed path of the programs, under one data folder chosen when
// building (KOLVANE_DATA_DIR). The programs read no command line or
// environment; only tests move the folder, through SetDataFolderForTesting.
#include <wx/string.h>

#include <string>

namespace kolvane {

// Defined by data_folder_path.cpp, which each executable compiles with its own
// KOLVANE_DATA_DIR.
extern const char kDataFolderPath[];

// A path in both forms the programs use: the text that messages and dialogs
// show, and the bytes the system's file calls take. Built once, not on every
// tick.
#ifdef _WIN32
using NativePath = std::wstring;  // the wide file calls
#else
using NativePath = std::string;   // the bytes of the path
#endif
struct FixedPath {
  wxString text;
  NativePath native;
};
FixedPath MakeFixedPath(const wxString& text);

wxString DataFolder();
void SetDataFolderForTesting(const wxString& folder);

// channel is 0 or 1: Settings_1.txt, Settings_2.txt
const FixedPath& SettingsFile(int channel);
// channel is 0 or 1: Output/Output_1.txt, Output/Output_2.txt
const FixedPath& LogFile(int channel);
wxString SettingsPath(int channel);
wxString LogPath(int channel);
wxString OutputFolder();
wxString HelpFilePath();

}  // namespace kolvane
