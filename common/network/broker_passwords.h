#pragma once
// The broker's password, kept apart from Network.txt (which anyone who can
// read the data folder reads) and never shown: on Windows in the user's own
// credential store (Credential Manager); elsewhere in a file of the user's
// configuration folder that only its owner may read or write (mode 0600 in
// a folder of mode 0700), which is refused when anyone else could read it.
// One password per broker user: the key names the user, host and port.
#include <wx/string.h>

#include <chrono>
#include <optional>
#include <string>

namespace kolvane {

class BrokerPasswords {
 public:
  // How long a save waits at most for another program's save to end.
  static constexpr std::chrono::milliseconds kSaveWait{5000};

  // `folder`: where the POSIX file lives (UserPasswordsFolder() in the
  // programs, a test's own folder in tests); Windows' store takes no folder
  // and keeps each key apart, so its saves need no wait.
  explicit BrokerPasswords(std::string folder, std::chrono::milliseconds save_wait = kSaveWait);

  // The key of `user` at `host`:`port`.
  static std::string KeyOf(const std::string& user, const std::string& host, int port);

  // The password kept for `key`: nothing when none is kept, or when the
  // file could be read by others (`problem` says so).
  std::optional<std::string> Read(const std::string& key, wxString* problem = nullptr) const;
  // Keeps `password` for `key`, replacing any; an empty one is forgotten.
  // False (and `problem` says why) when it could not be kept, also when
  // another program's save held the store longer than the wait.
  bool Write(const std::string& key, const std::string& password, wxString* problem = nullptr) const;

 private:
  std::string folder_;
  std::chrono::milliseconds save_wait_;
};

// $XDG_CONFIG_HOME/kolvane, or ~/.config/kolvane; empty on Windows.
std::string UserPasswordsFolder();

}  // namespace kolvane
