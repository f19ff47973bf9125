#pragma once
// What a program connects to the broker with at start: Network.txt over the
// defaults, and the password kept for its user. Read on a thread aside,
// never the window's: the data folder may be on a slow share, and the
// system's credential store may take its time.
#include <wx/string.h>

#include <string>
#include <vector>

#include "data_paths.h"
#include "io_file.h"
#include "network_dialog.h"
#include "network_settings.h"

namespace kolvane {

struct NetworkAtStart {
  NetworkSettings settings;
  std::string password;
  std::vector<wxString> problems;  // for the status bar
};

// Network.txt at `path` over DefaultNetworkSettings(host_name) (no file:
// the defaults), and the password kept for the broker's user.
NetworkAtStart ReadNetworkAtStart(IOFile& files, const FixedPath& path, const std::string& host_name);

// The key the broker's password is kept under, for these settings.
std::string PasswordKey(const NetworkSettings& settings);

// What the Network dialog's OK does to the kept password (`before`: the
// settings it opened on): a new one kept, the old one forgotten, or the one
// kept for the new user read. The password to connect with; `problem` says
// what could not be done. On a thread aside: the store may take its time.
std::string PasswordAfterEdit(const NetworkEdit& edit, const NetworkSettings& before, wxString* problem);

}  // namespace kolvane
