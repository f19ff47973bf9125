#pragma once
// The Protection dialog: both outputs' protection side by side, one column
// each ("HV 1", "HV 2"), one row per setting. OK takes the numbers only
// when every one is a number in its range (with a '.' whatever the
// language); otherwise it names the first one that is not, puts the cursor
// in it, and stays open.
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include <optional>

#include "protection_setting.h"

namespace kolvane {

// The dialog's numeric rows, top to bottom; the Stop choice comes last.
enum class ProtectionRow { kLimit, kRampUp, kRampDown, kTripCurrent, kTripTime };
inline constexpr int kProtectionRowCount = 5;

class ProtectionDialog : public wxDialog {
 public:
  ProtectionDialog(wxWindow* parent, const ProtectionSettings& shown);

  // Shows the dialog modally over `parent`; what OK took, or nothing on
  // Cancel.
  static std::optional<ProtectionSettings> Edit(wxWindow* parent, const ProtectionSettings& shown);

  // What OK took (the settings shown until then).
  const ProtectionSettings& settings() const { return settings_; }

  // The controls, for tests.
  wxTextCtrl* Entry(ProtectionRow row, int channel) const {
    return entries_[static_cast<int>(row)][channel];
  }
  wxChoice* StopChoice(int channel) const { return stop_[channel]; }

  // Reads every control; false, after telling the user which one is out of
  // range, when one is. wxDialog's OK calls it.
  bool TransferDataFromWindow() override;

 private:
  ProtectionSettings settings_;
  wxTextCtrl* entries_[kProtectionRowCount][2] = {};
  wxChoice* stop_[2] = {};
};

}  // namespace kolvane
