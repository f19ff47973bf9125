#pragma once
// Every fixed path of the programs, under one data folder chosen when
// building (KOLVANE_DATA_DIR). The programs read no command line or
// environment; only tests move the folder, through SetDataFolderForTesting.
#include <wx/string.h>

#include <filesystem>

namespace kolvane {

// Defined by data_folder_path.cpp, which each executable compiles with its own
// KOLVANE_DATA_DIR.
extern const char kDataFolderPath[];

// A path in both forms the programs use: the text that messages and dialogs
// show, and the string the system's file calls take. Built once, not on every
// tick. The native form is the system's own path string, as the standard
// library knows it: the bytes of the path on POSIX (std::string), the wide
// string of the wide file calls on Windows (std::wstring).
using NativePath = std::filesystem::path::string_type;
struct FixedPath {
  wxString text;
  NativePath native;
};
// The native form is made by the system's part (data_paths_posix.cpp,
// data_paths_windows.cpp).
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
