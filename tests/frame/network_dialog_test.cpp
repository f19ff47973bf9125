/*
 * Drives the network dialog as a user would: fill the fields, press OK, then look at whether it
 * closed and what edit() returns. The tests start from the settings in Given(), so a field left
 * alone must come back unchanged. An accepted OK hides the dialog and updates edit(); a refused
 * one shows a problem and leaves edit() as it was. The password travels beside the settings, as an
 * action plus a text.
 */
#include "network_dialog.h"

#include <gtest/gtest.h>
#include <wx/weakref.h>

#include "accessible_name.h"
#include "gui_helpers.h"

namespace kolvane {
namespace {

// The station name goes in through the defaults, which also supply the root topic "kolvane" and
// TLS switched on; the first test relies on both.
NetworkSettings Given() {
  NetworkSettings s = DefaultNetworkSettings("bench-3");
  s.publish = true;
  s.host = "broker.lab.example";
  s.port = 8884;
  s.ca_file = "/etc/lab/ca.crt";
  s.user = "bench3";
  s.keep_alive_seconds = 45;
  s.remote_commands = true;  // no control for it: kept as it is
  return s;
}

// A dialog shown on the display as the frame shows it, though not modally,
// so that a test can type into it and press its buttons.
class NetworkDialogTest : public ::testing::Test {
 protected:
  void Open(bool password_kept) {
    dialog_ = new NetworkDialog(nullptr, Given(), password_kept);
    dialog_->Show();
  }
  // A top-level window is not deleted inside Destroy() but later, from the event loop, so the loop
  // is run for 50 ms with a condition that never holds. The weak reference turns null if the
  // dialog is already gone.
  void TearDown() override {
    if (dialog_) dialog_->Destroy();
    testing::RunEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  }
  void PressOk() { testing::PressDialogButton(dialog_, wxID_OK); }

  wxWeakRef<NetworkDialog> dialog_;
};

TEST_F(NetworkDialogTest, ShowsTheSettingsGivenAndGivesBackWhatWasTyped) {
  Open(false);
  EXPECT_EQ(dialog_->GetTitle(), "Network");
  EXPECT_TRUE(dialog_->publish()->GetValue());
  EXPECT_EQ(dialog_->host()->GetValue(), "broker.lab.example");
  EXPECT_EQ(dialog_->port()->GetValue(), 8884);
  EXPECT_EQ(dialog_->station()->GetValue(), "bench-3");
  EXPECT_EQ(dialog_->root_topic()->GetValue(), "kolvane");
  EXPECT_TRUE(dialog_->tls()->GetValue());
  EXPECT_EQ(dialog_->ca_file()->GetValue(), "/etc/lab/ca.crt");
  EXPECT_EQ(dialog_->user()->GetValue(), "bench3");
  EXPECT_EQ(dialog_->keep_alive()->GetValue(), 45);
  EXPECT_FALSE(dialog_->forget_password()->IsEnabled()) << "nothing kept to forget";
  EXPECT_EQ(testing::AccessibleName(dialog_->host()), "Host");
  EXPECT_EQ(testing::AccessibleName(dialog_->keep_alive()), "Keep-alive, seconds");

  dialog_->publish()->SetValue(false);
  // The blanks around the host must be trimmed away, while those around the password below must
  // survive, since they may be part of it.
  dialog_->host()->SetValue(" mqtt.example ");
  dialog_->port()->SetValue(1883);
  dialog_->station()->SetValue("bench-4");
  dialog_->root_topic()->SetValue("lab");
  dialog_->ca_file()->SetValue("/etc/lab/other-ca.crt");
  dialog_->user()->SetValue("");
  dialog_->password()->SetValue(" s3cret ");
  dialog_->cert_file()->SetValue("/home/a/c.pem");
  dialog_->key_file()->SetValue("/home/a/k.pem");
  dialog_->keep_alive()->SetValue(3600);
  PressOk();
  EXPECT_FALSE(dialog_->IsShown());
  // Starting from Given() also checks what was not typed: TLS and the remote commands must come
  // through untouched. The user name is emptied, but the certificate and key still identify the
  // client.
  NetworkSettings expected = Given();
  expected.publish = false;
  expected.host = "mqtt.example";
  expected.port = 1883;
  expected.station = "bench-4";
  expected.root_topic = "lab";
  expected.ca_file = "/etc/lab/other-ca.crt";
  expected.user = "";
  expected.cert_file = "/home/a/c.pem";
  expected.key_file = "/home/a/k.pem";
  expected.keep_alive_seconds = 3600;
  EXPECT_EQ(dialog_->edit().settings, expected);
  EXPECT_EQ(dialog_->edit().password_action, PasswordAction::kReplace);
  EXPECT_EQ(dialog_->edit().password, " s3cret ");
}

// Each problem shows in the dialog, which stays open and takes nothing;
// once mended, OK takes the settings.
TEST_F(NetworkDialogTest, AProblemShowsInTheDialogAndKeepsItOpen) {
  Open(false);
  const struct {
    // A pointer to the accessor, not to a control, because the table is built without naming a
    // particular dialog.
    wxTextCtrl* (NetworkDialog::*entry)() const;
    const char* typed;
    const char* problem;
  } cases[] = {
      {&NetworkDialog::host, "  ", "No broker host is set"},
      {&NetworkDialog::station, "bench/3", "The station name cannot be a topic level"},
      {&NetworkDialog::root_topic, "", "The root topic cannot be a topic level"},
      {&NetworkDialog::key_file, "", "A client certificate needs both its file and its key file"},
      {&NetworkDialog::ca_file, "", "TLS needs the CA file that signed the broker's certificate"},
  };
  // Both files are filled in first so that emptying the key file alone breaks the pair. It also
  // means the fields differ from Given(), so the check of edit() in the loop proves that a refused
  // OK stores nothing.
  dialog_->cert_file()->SetValue("/home/a/c.pem");
  dialog_->key_file()->SetValue("/home/a/k.pem");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    wxTextCtrl* entry = (dialog_.get()->*c.entry)();
    const wxString before = entry->GetValue();
    entry->SetValue(c.typed);
    PressOk();
    EXPECT_TRUE(dialog_->IsShown());
    EXPECT_EQ(dialog_->problem()->GetLabel().utf8_string(), c.problem);
    EXPECT_TRUE(dialog_->problem()->IsShown());
    EXPECT_EQ(dialog_->edit().settings, Given());
    // Putting the old text back leaves one fault per case; otherwise an earlier problem could be
    // reported in place of the one expected.
    entry->SetValue(before);
  }
  // The remote commands kept need TLS.
  dialog_->tls()->SetValue(false);
  PressOk();
  EXPECT_EQ(dialog_->problem()->GetLabel().utf8_string(),
            "Remote commands need TLS and a user name or a client certificate");
  // TLS goes back on so that the empty host is the only thing left that could be refused. Blanks
  // in that field were a problem in the first case, while publishing was on.
  dialog_->tls()->SetValue(true);
  dialog_->publish()->SetValue(false);
  dialog_->host()->SetValue("");
  PressOk();
  EXPECT_FALSE(dialog_->IsShown()) << "not publishing, no host is needed";
  EXPECT_EQ(dialog_->edit().settings.host, "");
}

// A kept password is never in the field: it starts empty with a hint; left
// empty it is kept; forgetting it empties the field and turns it off.
TEST_F(NetworkDialogTest, AKeptPasswordIsNeverShownAndAnEmptyFieldKeepsIt) {
  Open(true);
  EXPECT_EQ(dialog_->password()->GetValue(), "");
  EXPECT_TRUE(dialog_->password()->HasFlag(wxTE_PASSWORD));
  EXPECT_TRUE(dialog_->forget_password()->IsEnabled());
  PressOk();
  EXPECT_FALSE(dialog_->IsShown());
  EXPECT_EQ(dialog_->edit().password_action, PasswordAction::kKeep);
  EXPECT_EQ(dialog_->edit().password, "");

  // OK only hid the dialog, so the same object is shown again. Its edit() still says kKeep, which
  // the second OK has to replace with kForget.
  dialog_->Show();
  dialog_->password()->SetValue("typed");
  dialog_->forget_password()->SetValue(true);
  // SetValue() on a check box sends no event, so the dialog would not notice the tick. The event
  // is built by hand, with 1 for checked, and handed to the control's own handler, from where it
  // can travel up to the dialog.
  wxCommandEvent forget(wxEVT_CHECKBOX, dialog_->forget_password()->GetId());
  forget.SetEventObject(dialog_->forget_password());
  forget.SetInt(1);
  dialog_->forget_password()->GetEventHandler()->ProcessEvent(forget);
  EXPECT_EQ(dialog_->password()->GetValue(), "");
  EXPECT_FALSE(dialog_->password()->IsEnabled());
  PressOk();
  // Forgetting wins although a new password had been typed before the box was ticked.
  EXPECT_EQ(dialog_->edit().password_action, PasswordAction::kForget);
}

}  // namespace
}  // namespace kolvane
