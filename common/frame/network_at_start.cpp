/*
 * Gathers the broker settings and password to connect with, at start and again after an edit.
 * Settings are settled first, because their user, host and port make the key the password is
 * looked up under. Problems come back as text beside the result.
 */
#include "network_at_start.h"

#include <optional>
#include <utility>

#include "broker_passwords.h"

namespace kolvane {
namespace {

// Network.txt is a few hundred bytes; a larger file is not one.
constexpr std::size_t kNetworkFileMost = 64 * 1024;

}  // namespace

std::string PasswordKey(const NetworkSettings& settings) {
  return BrokerPasswords::KeyOf(settings.user, settings.host, settings.port);
}

NetworkAtStart ReadNetworkAtStart(IOFile& files, const FixedPath& path, const std::string& host_name) {
  NetworkAtStart got{DefaultNetworkSettings(host_name), {}, {}};
  if (const std::optional<std::string> bytes = files.ReadSmallFile(path, kNetworkFileMost)) {
    NetworkFileReading reading = ParseNetworkFile(*bytes, got.settings);
    got.settings = std::move(reading.settings);
    got.problems = std::move(reading.problems);
  }
  // Without a user there is no password to look up, so the store is left alone.
  if (!got.settings.user.empty()) {
    wxString problem;
    got.password = BrokerPasswords(UserPasswordsFolder()).Read(PasswordKey(got.settings), &problem).value_or("");
    if (!problem.empty()) got.problems.push_back(problem);
  }
  return got;
}

std::string PasswordAfterEdit(const NetworkEdit& edit, const NetworkSettings& before, wxString* problem) {
  const BrokerPasswords passwords(UserPasswordsFolder());
  switch (edit.password_action) {
    case PasswordAction::kReplace:
      passwords.Write(PasswordKey(edit.settings), edit.password, problem);
      // The typed password is returned even when the write reports a problem, so it can still be
      // connected with.
      return edit.password;
    case PasswordAction::kForget:
      // Keyed by the settings before the edit: the edited user, host or port may name another
      // entry.
      passwords.Write(PasswordKey(before), std::string(), problem);
      return std::string();
    case PasswordAction::kKeep:
      break;
  }
  if (edit.settings.user.empty()) return std::string();
  // A changed user, host or port changes the key too, so this may find another password, or none
  // and return an empty one.
  return passwords.Read(PasswordKey(edit.settings), problem).value_or("");
}

}  // namespace kolvane
