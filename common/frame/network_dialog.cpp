/*
 * Builds the settings form and turns its controls back into one edit. The constructor fills the
 * controls from the settings given; OK runs TransferDataFromWindow, which gathers a fresh edit,
 * checks it and stores it in edit_ only when it passes, so a refused OK leaves edit_ as it was.
 * The kept password itself never enters the dialog: only the action to take on it, and a newly
 * typed one, come out.
 */
#include "network_dialog.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "screen_reader.h"

namespace kolvane {
namespace {

constexpr int kGap = 6;
constexpr int kBorder = 12;
// Entries wide enough for a host name or a path of a usual length.
constexpr int kEntryChars = 36;

// An entry's text without the spaces around it, in UTF-8.
std::string Trimmed(const wxString& text) { return wxString(text).Trim().Trim(false).utf8_string(); }

// FromUTF8 gives an empty string for bytes that are not valid UTF-8, so such a setting shows as an
// empty entry.
wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }

// The problem red enough to be seen as one, on the dialog's own background.
wxColour ProblemColour() {
  return wxSystemSettings::GetAppearance().IsDark() ? wxColour(255, 110, 110) : wxColour(192, 0, 0);
}

}  // namespace

NetworkDialog::NetworkDialog(wxWindow* parent, const NetworkSettings& shown, bool password_kept)
    : wxDialog(parent, wxID_ANY, _("Network"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "NetworkDialog"),
      shown_(shown) {
  edit_.settings = shown;
  // Measured in the dialog's own font, so the entries widen with it; the -1 below leaves the
  // height to the control.
  const int entry_width = GetTextExtent(wxString('x', kEntryChars)).x;
  const auto entry = [&](const std::string& value, long style = 0) {
    auto* text = new wxTextCtrl(this, wxID_ANY, FromUtf8(value), wxDefaultPosition, wxDefaultSize, style);
    text->SetMinSize(wxSize(entry_width, -1));
    return text;
  };

  // Label, control; a check box stands in the control's column.
  auto* grid = new wxFlexGridSizer(2, wxSize(kBorder, kGap));
  grid->AddGrowableCol(1);
  // `sizer`, when given, goes into the grid in the control's place and must already hold the
  // control; the accessible name goes to the control either way.
  const auto row = [&](const wxString& label, wxWindow* control, wxSizer* sizer = nullptr) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    if (sizer) {
      grid->Add(sizer, 0, wxEXPAND);
    } else {
      grid->Add(control, 0, wxEXPAND);
    }
    // BeforeLast gives an empty string when there is no colon, so every label passed here,
    // translated ones included, needs one: "CA file:" is named "CA file".
    SetAccessibleName(control, wxStripMenuCodes(label).BeforeLast(':'));
  };
  // The grid fills cell by cell, so the spacer takes the label's place; without it the box would
  // land in the label column and push all later rows one cell along.
  const auto check = [&](wxCheckBox* box) {
    grid->AddStretchSpacer();
    grid->Add(box, 0, wxALIGN_CENTER_VERTICAL);
  };

  // Controls are created in the order of their rows, since creation order is also the keyboard's
  // tab order.
  publish_ = new wxCheckBox(this, wxID_ANY, _("Publish to a broker"));
  publish_->SetValue(shown.publish);
  check(publish_);
  host_ = entry(shown.host);
  row(_("Host:"), host_);
  port_ = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 65535,
                         shown.port);
  auto* port_row = new wxBoxSizer(wxHORIZONTAL);  // a number's width, not a host's
  port_row->Add(port_, 0, wxALIGN_CENTER_VERTICAL);
  row(_("Port:"), port_, port_row);
  station_ = entry(shown.station);
  row(_("Station name:"), station_);
  root_topic_ = entry(shown.root_topic);
  row(_("Root topic:"), root_topic_);
  tls_ = new wxCheckBox(this, wxID_ANY, _("Use TLS"));
  tls_->SetValue(shown.tls);
  check(tls_);
  // FileRow sets ca_file_, so it runs in a statement of its own: as an argument of row() it could
  // be evaluated after the still null pointer had been read.
  wxSizer* ca_row = FileRow(ca_file_, shown.ca_file, _("Choose the broker's CA certificate"));
  row(_("CA file:"), ca_file_, ca_row);
  user_ = entry(shown.user);
  row(_("User name:"), user_);
  password_ = entry(std::string(), wxTE_PASSWORD);
  if (password_kept) password_->SetHint(_("kept; type to replace"));
  row(_("Password:"), password_);
  forget_password_ = new wxCheckBox(this, wxID_ANY, _("Forget the kept password"));
  // With no password kept the box stays off, so the user cannot reach the handler below, which
  // puts the "kept" hint back on unchecking.
  forget_password_->Enable(password_kept);
  forget_password_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { PasswordFieldFollowsForget(); });
  check(forget_password_);
  wxSizer* cert_row = FileRow(cert_file_, shown.cert_file, _("Choose this station's client certificate"));
  row(_("Client certificate:"), cert_file_, cert_row);
  wxSizer* key_row = FileRow(key_file_, shown.key_file, _("Choose the client certificate's key"));
  row(_("Client key:"), key_file_, key_row);
  keep_alive_ = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                               kMinKeepAliveSeconds, kMaxKeepAliveSeconds, shown.keep_alive_seconds);
  auto* keep_alive_row = new wxBoxSizer(wxHORIZONTAL);
  keep_alive_row->Add(keep_alive_, 0, wxALIGN_CENTER_VERTICAL);
  keep_alive_row->Add(new wxStaticText(this, wxID_ANY, _("s")), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, kGap);
  row(_("Keep-alive:"), keep_alive_, keep_alive_row);
  // Named again after row(), whose "Keep-alive" leaves out the unit.
  SetAccessibleName(keep_alive_, _("Keep-alive, seconds"));
  remote_commands_ = new wxCheckBox(this, wxID_ANY, _("Take remote commands (Go, Stop, Set, Acknowledge)"));
  remote_commands_->SetValue(shown.remote_commands);
  check(remote_commands_);

  problem_ = new wxStaticText(this, wxID_ANY, wxString());
  problem_->SetForegroundColour(ProblemColour());

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(grid, 1, wxALL | wxEXPAND, kBorder);
  column->Add(problem_, 0, wxLEFT | wxRIGHT | wxEXPAND, kBorder);
  column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, kBorder);
  SetSizerAndFit(column);
  CentreOnParent();
}

wxSizer* NetworkDialog::FileRow(wxTextCtrl*& entry, const std::string& path, const wxString& chooser_title) {
  entry = new wxTextCtrl(this, wxID_ANY, FromUtf8(path));
  entry->SetMinSize(wxSize(GetTextExtent(wxString('x', kEntryChars)).x, -1));
  auto* browse = new wxButton(this, wxID_ANY, _("Browse..."));
  // Several rows share this function, so each button's handler holds its own copy of the pointer
  // to the entry it fills.
  wxTextCtrl* target = entry;
  browse->Bind(wxEVT_BUTTON, [this, target, chooser_title](wxCommandEvent&) {
    // The chooser starts from what the entry holds now, typed or chosen: "/certs/ca.pem" opens it
    // in "/certs" with "ca.pem" as the name. Cancelling leaves the entry alone.
    const wxFileName current(target->GetValue());
    wxFileDialog chooser(this, chooser_title, current.GetPath(), current.GetFullName(), wxFileSelectorDefaultWildcardStr,
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowModal() == wxID_OK) target->SetValue(chooser.GetPath());
  });
  SetAccessibleName(browse, chooser_title);
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(entry, 1, wxALIGN_CENTER_VERTICAL);
  sizer->Add(browse, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, kGap);
  return sizer;
}

void NetworkDialog::PasswordFieldFollowsForget() {
  const bool forget = forget_password_->GetValue();
  // ChangeValue sends no text event, unlike SetValue. What was typed is lost for good: unchecking
  // the box gives back an empty field, which means keep.
  if (forget) password_->ChangeValue(wxString());
  password_->SetHint(forget ? _("forgotten on OK") : _("kept; type to replace"));
  password_->Enable(!forget);
}

bool NetworkDialog::TransferDataFromWindow() {
  NetworkEdit taken;
  NetworkSettings& s = taken.settings;
  s = shown_;  // what the dialog has no control for stays as it was
  s.publish = publish_->GetValue();
  s.host = Trimmed(host_->GetValue());
  s.port = port_->GetValue();
  s.station = Trimmed(station_->GetValue());
  s.root_topic = Trimmed(root_topic_->GetValue());
  s.tls = tls_->GetValue();
  s.ca_file = Trimmed(ca_file_->GetValue());
  s.user = Trimmed(user_->GetValue());
  s.cert_file = Trimmed(cert_file_->GetValue());
  s.key_file = Trimmed(key_file_->GetValue());
  s.keep_alive_seconds = keep_alive_->GetValue();
  s.remote_commands = remote_commands_->GetValue();
  // A password is taken as typed: spaces may be part of it.
  const std::string typed = password_->GetValue().utf8_string();
  // Forgetting is tested first and so wins over any typed text; with neither, the action stays at
  // its default, kKeep.
  if (forget_password_->GetValue()) {
    taken.password_action = PasswordAction::kForget;
  } else if (!typed.empty()) {
    taken.password_action = PasswordAction::kReplace;
    taken.password = typed;
  }

  // Not publishing, the station need not name a broker yet; whatever else
  // it keeps must still be right, to be read back from Network.txt.
  NetworkSettings checked = s;
  // Only the copy gets the "-", to get past the check for a host; the edit stored below keeps its
  // empty host. When publishing, an empty host is checked as it is.
  if (!checked.publish && checked.host.empty()) checked.host = "-";
  const wxString problem = NetworkSettingsProblem(checked);
  if (!problem.empty()) {
    problem_->SetLabel(problem);
    // Wrap breaks the text already set, so it follows SetLabel. The width is what lies between the
    // borders: a client area 400 wide leaves 400 - 2 * 12 = 376.
    problem_->Wrap(GetClientSize().x - 2 * kBorder);
    // The dialog was first fitted around an empty problem, so its size and its minimum size are
    // worked out again to make room for the text.
    GetSizer()->SetSizeHints(this);
    Layout();
    return false;
  }
  edit_ = std::move(taken);
  return true;
}

std::optional<NetworkEdit> NetworkDialog::Edit(wxWindow* parent, const NetworkSettings& shown, bool password_kept) {
  NetworkDialog dialog(parent, shown, password_kept);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  // edit() refers into the dialog, which ends with this call, so the result is copied out.
  return dialog.edit();
}

}  // namespace kolvane
