// Windows keeps each password in the user's Credential Manager, as a
// generic credential named "Kolvane broker <key>", persisted on this
// machine for this user only; the system protects it with the user's logon.
#include <windows.h>
#include <wincred.h>

#include <wx/intl.h>

#include "broker_passwords.h"

namespace kolvane {
namespace {

std::wstring TargetOf(const std::string& key) {
  return (wxString("Kolvane broker ") + wxString::FromUTF8(key)).ToStdWstring();
}

}  // namespace

// Nothing stored and a failed read both return nullopt. Only the failure writes `problem`, so a
// caller that has to tell them apart must pass it.
std::optional<std::string> BrokerPasswords::Read(const std::string& key, wxString* problem) const {
  PCREDENTIALW credential = nullptr;
  const std::wstring target = TargetOf(key);
  if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
    if (GetLastError() != ERROR_NOT_FOUND && problem) *problem = _("Could not read the broker password");
    return std::nullopt;
  }
  // The blob is counted bytes with no terminator, so its size has to go along. The copy comes
  // before the wipe, and the wipe before CredFree, after which the memory is no longer ours.
  std::string password(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize);
  SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
  CredFree(credential);
  return password;
}

bool BrokerPasswords::Write(const std::string& key, const std::string& password, wxString* problem) const {
  std::wstring target = TargetOf(key);
  // An empty password means forget: the credential is deleted, and finding none to delete counts
  // as success.
  if (password.empty()) {
    if (CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0) || GetLastError() == ERROR_NOT_FOUND) return true;
    if (problem) *problem = _("Could not forget the broker password");
    return false;
  }
  // CREDENTIALW takes non-const pointers, hence this copy and the non-const `target`. The copy is
  // wiped after the call whether or not it succeeded.
  std::string blob = password;
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = &target[0];
  credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
  credential.CredentialBlob = reinterpret_cast<LPBYTE>(&blob[0]);
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  const bool kept = CredWriteW(&credential, 0) != FALSE;
  SecureZeroMemory(&blob[0], blob.size());
  if (!kept && problem) *problem = _("Could not keep the broker password in the credential store");
  return kept;
}

std::string UserPasswordsFolder() { return std::string(); }

}  // namespace kolvane
