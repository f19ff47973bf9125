/*
 * Types into the protection dialog and presses its OK button, then compares the settings it hands
 * back, the texts it shows and the messages it refuses with. The dialog starts from the settings
 * of Given() and is shown without a modal loop, so the test keeps control; a refusal's message box
 * is caught by ExpectMessage. Expected results start from Given() too, so an entry left alone must
 * come back unchanged.
 */
#include "protection_dialog.h"

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "accessible_name.h"
#include "gui_helpers.h"

namespace kolvane {
namespace {

// In the order of the tables of shown values and names below, which are read with the same index.
constexpr ProtectionRow kRows[] = {ProtectionRow::kLimit, ProtectionRow::kRampUp, ProtectionRow::kRampDown,
                                   ProtectionRow::kTripCurrent, ProtectionRow::kTripTime};

// The two outputs differ in every field, so a value shown or stored for the wrong channel is
// noticed.
ProtectionSettings Given() {
  ProtectionSettings s;
  s.output[0] = {2500, 100, 50.5, 2, 1.5, StopMode::kRampDown};
  s.output[1] = {3100, 0, 0, 0.125, 0, StopMode::kAtOnce};
  return s;
}

// A message box the user is shown, with that text; closed with OK.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
 public:
  explicit ExpectMessage(const wxString& message) : message_(message) {}

 protected:
  // Called in place of showing the box, so the test does not block; the value returned is what
  // ShowModal gives its caller.
  int OnInvoked(wxMessageDialog* dialog) const override {
    EXPECT_EQ(dialog->GetMessage(), message_);
    return wxID_OK;
  }

 private:
  wxString message_;
};

// A dialog shown on the display as the frame shows it, though not modally,
// so that a test can type into it and press its buttons.
class ProtectionDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_ = new ProtectionDialog(nullptr, Given());
    dialog_->Show();
  }
  void TearDown() override {
    if (dialog_) dialog_->Destroy();
    testing::RunEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  }
  void Type(ProtectionRow row, int channel, const char* text) { dialog_->Entry(row, channel)->SetValue(text); }
  void PressOk() { testing::PressDialogButton(dialog_, wxID_OK); }

  // Becomes null by itself when the dialog is deleted, so TearDown does not destroy it a second
  // time.
  wxWeakRef<ProtectionDialog> dialog_;
};

TEST_F(ProtectionDialogTest, ShowsTheSettingsGivenWithTheirNamesForAScreenReader) {
  EXPECT_EQ(dialog_->GetTitle(), "Protection");
  // Trip current is shown with three decimals, so 2 reads 2.000; the other rows show no needless
  // zeros, as in 50.5 and 0.
  const char* shown[][2] = {{"2500", "3100"}, {"100", "0"}, {"50.5", "0"}, {"2.000", "0.125"}, {"1.5", "0"}};
  const char* names[] = {"voltage limit, volts", "ramp up, volts per second", "ramp down, volts per second",
                         "trip current, milliamps", "trip time, seconds"};
  for (int channel = 0; channel < 2; ++channel) {
    const wxString hv = wxString::Format("HV %d ", channel + 1);
    for (int r = 0; r < 5; ++r) {
      wxTextCtrl* entry = dialog_->Entry(kRows[r], channel);
      EXPECT_EQ(entry->GetValue(), shown[r][channel]) << names[r];
      EXPECT_EQ(testing::AccessibleName(entry), hv + names[r]);
    }
    EXPECT_EQ(testing::AccessibleName(dialog_->StopChoice(channel)), hv + "stop");
  }
  EXPECT_EQ(dialog_->StopChoice(0)->GetStringSelection(), "Ramp down first");
  EXPECT_EQ(dialog_->StopChoice(1)->GetStringSelection(), "At once");
  EXPECT_NE(dialog_->FindWindow(wxID_CANCEL), nullptr);
}

TEST_F(ProtectionDialogTest, OkGivesBackWhatWasEditedWithADotWhateverTheLanguage) {
  Type(ProtectionRow::kLimit, 1, " 1200 ");
  Type(ProtectionRow::kRampUp, 1, "250");
  // Trip current is kept to three decimals: 1.2344 is taken as 1.234.
  Type(ProtectionRow::kTripCurrent, 1, "1.2344");
  Type(ProtectionRow::kTripTime, 1, "0.5");
  Type(ProtectionRow::kLimit, 0, "0");
  dialog_->StopChoice(1)->SetSelection(1);
  PressOk();
  EXPECT_FALSE(dialog_->IsShown());
  ProtectionSettings expected = Given();
  expected.output[0].limit_volts = 0;
  expected.output[1] = {1200, 250, 0, 1.234, 0.5, StopMode::kRampDown};
  EXPECT_EQ(dialog_->settings(), expected);
}

// Each number out of range, or no number, is refused by name: the dialog
// stays open, the cursor in that entry, and nothing is taken.
TEST_F(ProtectionDialogTest, ANumberOutOfRangeIsRefusedByNameAndTheDialogStaysOpen) {
  // Some numbers sit just past a limit: 3101 against 3100, 65.536 against 65.535. The comma in 1,5
  // is refused, not read as a decimal sign, and an empty entry does not count as 0.
  const struct {
    ProtectionRow row;
    int channel;
    const char* typed;
    const char* message;
  } cases[] = {
      {ProtectionRow::kLimit, 0, "3101", "Voltage limit of HV 1: a whole number from 0 to 3100 V, please."},
      {ProtectionRow::kLimit, 1, "-1", "Voltage limit of HV 2: a whole number from 0 to 3100 V, please."},
      {ProtectionRow::kLimit, 1, "1500.5", "Voltage limit of HV 2: a whole number from 0 to 3100 V, please."},
      {ProtectionRow::kTripCurrent, 0, "65.536",
       "Trip current of HV 1: a number from 0 to 65.535 mA, please (with a '.')."},
      {ProtectionRow::kTripCurrent, 1, "1,5",
       "Trip current of HV 2: a number from 0 to 65.535 mA, please (with a '.')."},
      {ProtectionRow::kRampDown, 1, "fast", "Ramp down of HV 2: a number from 0 to 10000 V/s, please (with a '.')."},
      {ProtectionRow::kTripTime, 0, "", "Trip time of HV 1: a number from 0 to 3600 s, please (with a '.')."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Put back at the end of the round, so that one entry at a time is wrong and the OK after the
    // loop is accepted.
    const wxString before = dialog_->Entry(c.row, c.channel)->GetValue();
    Type(c.row, c.channel, c.typed);
    wxTEST_DIALOG(PressOk(), ExpectMessage(c.message));
    EXPECT_TRUE(dialog_->IsShown());
    EXPECT_EQ(dialog_->settings(), Given());
    // The focus may move only once events are handled, so it is waited for, not read at once.
    EXPECT_TRUE(testing::RunEventsUntil([&] { return wxWindow::FindFocus() == dialog_->Entry(c.row, c.channel); }));
    Type(c.row, c.channel, before);
  }
  PressOk();
  EXPECT_FALSE(dialog_->IsShown());
  EXPECT_EQ(dialog_->settings(), Given());
}

}  // namespace
}  // namespace kolvane
