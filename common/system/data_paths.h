#pragma once
// Every fixed path of the programs, under one data folder chosen when
// building (KOLVANE_DATA_DIR). The programs read no command line or
// environment; only tests use another folder, one of their own.
#include <wx/string.h>

#include <filesystem>

namespace kolvane {

// The protection file's name in the data folder, also as messages name it.
constexpr const char kProtectionFileName[] = "Protection.txt";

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

// Every fixed path of the programs under one data folder, made together
// once. It never changes once made, so every thread reads it without a lock:
// the programs make theirs at start from the folder compiled into them
// (ProgramDataPaths) and hand it to what uses it; a test makes one on a
// folder of its own.
class DataPaths {
 public:
  explicit DataPaths(const wxString& folder);

  const wxString& Folder() const { return folder_; }
  // channel is 0 or 1: Settings_1.txt, Settings_2.txt
  const FixedPath& SettingsFile(int channel) const { return settings_[channel]; }
  // channel is 0 or 1: Output/Output_1.txt, Output/Output_2.txt
  const FixedPath& LogFile(int channel) const { return logs_[channel]; }
  // channel is 0 or 1: Output/Output_1.txt.waiting, Output/Output_2.txt.waiting:
  // the lines a log could not take by the time a program quit, kept for the
  // next start of either program to put into the log.
  const FixedPath& KeptLinesFile(int channel) const { return kept_[channel]; }
  const wxString& OutputFolder() const { return output_; }
  // Protection.txt: each output's protection, for people and scripts to
  // read and write.
  const FixedPath& ProtectionFile() const { return protection_; }
  // Output/Trips.txt: the outputs tripped and not yet acknowledged, kept
  // across a restart.
  const FixedPath& TripsFile() const { return trips_; }
  // Output/Events.txt: what the outputs did (switched on, ramped, tripped),
  // one line an event.
  const FixedPath& EventLogFile() const { return events_; }
  // Network.txt: whether and where the station publishes to a broker.
  const FixedPath& NetworkFile() const { return network_; }
  // Help Files/KLVN Help.chm
  const wxString& HelpFile() const { return help_; }

 private:
  wxString folder_;
  wxString output_;
  wxString help_;
  FixedPath settings_[2];
  FixedPath logs_[2];
  FixedPath kept_[2];
  FixedPath protection_;
  FixedPath trips_;
  FixedPath events_;
  FixedPath network_;
};

// The paths under the folder compiled into this executable.
DataPaths ProgramDataPaths();

}  // namespace kolvane
