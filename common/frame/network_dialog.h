#pragma once
// The Network dialog: whether and where this station publishes to a broker,
// one row per setting of Network.txt, and the broker's password. The
// password is never shown: when one is kept the field starts empty with a
// hint saying so, and an empty field on OK keeps it. OK takes the settings
// only when they can publish as they stand (NetworkSettingsProblem); else
// the problem shows in red under the rows and the dialog stays open.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <optional>
#include <string>

#include "network_settings.h"

namespace kolvane {

// What becomes of the broker's kept password.
enum class PasswordAction { kKeep, kReplace, kForget };

struct NetworkEdit {
  NetworkSettings settings;
  PasswordAction password_action = PasswordAction::kKeep;
  std::string password;  // the new one, with kReplace
};

class NetworkDialog : public wxDialog {
 public:
  // `password_kept`: whether a password is kept for the broker's user.
  NetworkDialog(wxWindow* parent, const NetworkSettings& shown, bool password_kept);

  // Shows the dialog modally over `parent`; what OK took, or nothing on
  // Cancel.
  static std::optional<NetworkEdit> Edit(wxWindow* parent, const NetworkSettings& shown, bool password_kept);

  // What OK took (the settings shown, the password kept, until then).
  const NetworkEdit& edit() const { return edit_; }

  // The controls, for tests.
  wxCheckBox* publish() const { return publish_; }
  wxTextCtrl* host() const { return host_; }
  wxSpinCtrl* port() const { return port_; }
  wxTextCtrl* station() const { return station_; }
  wxTextCtrl* root_topic() const { return root_topic_; }
  wxCheckBox* tls() const { return tls_; }
  wxTextCtrl* ca_file() const { return ca_file_; }
  wxTextCtrl* user() const { return user_; }
  wxTextCtrl* password() const { return password_; }
  wxCheckBox* forget_password() const { return forget_password_; }
  wxTextCtrl* cert_file() const { return cert_file_; }
  wxTextCtrl* key_file() const { return key_file_; }
  wxSpinCtrl* keep_alive() const { return keep_alive_; }
  wxCheckBox* remote_commands() const { return remote_commands_; }
  // The problem OK found, in red; empty while there is none.
  wxStaticText* problem() const { return problem_; }

  // Reads every control; false, with the problem shown, when the settings
  // cannot publish. wxDialog's OK calls it.
  bool TransferDataFromWindow() override;

 private:
  // A text entry with a "Browse..." button beside it that fills it with a
  // file chosen; the row's sizer.
  wxSizer* FileRow(wxTextCtrl*& entry, const std::string& path, const wxString& chooser_title);
  // Forgetting empties the password field and turns it off.
  void PasswordFieldFollowsForget();

  NetworkEdit edit_;
  const NetworkSettings shown_;
  wxCheckBox* publish_ = nullptr;
  wxTextCtrl* host_ = nullptr;
  wxSpinCtrl* port_ = nullptr;
  wxTextCtrl* station_ = nullptr;
  wxTextCtrl* root_topic_ = nullptr;
  wxCheckBox* tls_ = nullptr;
  wxTextCtrl* ca_file_ = nullptr;
  wxTextCtrl* user_ = nullptr;
  wxTextCtrl* password_ = nullptr;
  wxCheckBox* forget_password_ = nullptr;
  wxCheckBox* remote_commands_ = nullptr;
  wxTextCtrl* cert_file_ = nullptr;
  wxTextCtrl* key_file_ = nullptr;
  wxSpinCtrl* keep_alive_ = nullptr;
  wxStaticText* problem_ = nullptr;
};

}  // namespace kolvane
