/*
 * One table of rows drives the dialog in both directions. The constructor builds an entry for each
 * row and output from it, and TransferDataFromWindow checks and stores each entry through the same
 * row, so label, range and field cannot drift apart. The Stop choices are not numbers and are
 * handled beside the table. What is read goes into a copy that replaces settings_ only when every
 * entry has passed, and Edit gives settings_ to its caller only after OK.
 */
#include "protection_dialog.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cmath>

#include "protection_file.h"
#include "screen_reader.h"
#include "text_room.h"

namespace kolvane {
namespace {

// One numeric row: its words, its range and how it is written, and where
// it lives in a ProtectionSetting.
struct NumberRow {
  const char* label;   // "Voltage limit"
  const char* unit;    // "V"
  const char* spoken;  // "volts", for a screen reader
  double max;
  int decimals;        // shown; -1: as few as the number needs
  bool whole;          // only whole numbers
  const char* widest;  // the widest text the entry makes room for
  double (*get)(const ProtectionSetting&);
  // Called only with a number ParseNumber has accepted: the voltage limit's cast to 16 bits relies
  // on that check. The trip current is rounded to three decimals here, so 1.2346 is stored as
  // 1.235.
  void (*set)(ProtectionSetting&, double);
};

// Rows stand in the order of ProtectionRow, whose values index entries_; a new row needs the enum
// and kProtectionRowCount changed with it. wxTRANSLATE only marks the words for the catalogue, so
// each use has to look them up with wxGetTranslation.
const NumberRow kRows[kProtectionRowCount] = {
    {wxTRANSLATE("Voltage limit"), wxTRANSLATE("V"), wxTRANSLATE("volts"), kMaxSetPointVolts, 0, true, "3100",
     [](const ProtectionSetting& s) { return double(s.limit_volts); },
     [](ProtectionSetting& s, double v) { s.limit_volts = static_cast<std::uint16_t>(v); }},
    {wxTRANSLATE("Ramp up"), wxTRANSLATE("V/s"), wxTRANSLATE("volts per second"), kMaxRampVoltsPerSecond, -1, false, "10000.0",
     [](const ProtectionSetting& s) { return s.ramp_up_volts_per_second; },
     [](ProtectionSetting& s, double v) { s.ramp_up_volts_per_second = v; }},
    {wxTRANSLATE("Ramp down"), wxTRANSLATE("V/s"), wxTRANSLATE("volts per second"), kMaxRampVoltsPerSecond, -1, false, "10000.0",
     [](const ProtectionSetting& s) { return s.ramp_down_volts_per_second; },
     [](ProtectionSetting& s, double v) { s.ramp_down_volts_per_second = v; }},
    // The most a supply's reply can carry, in its steps of 0.001 mA. The
    // ranges are the protection file's, so that whatever it holds shows.
    {wxTRANSLATE("Trip current"), wxTRANSLATE("mA"), wxTRANSLATE("milliamps"), kMaxTripMilliamps, 3, false, "65.535",
     [](const ProtectionSetting& s) { return s.trip_milliamps; },
     [](ProtectionSetting& s, double v) { s.trip_milliamps = std::round(v * 1000) / 1000; }},
    {wxTRANSLATE("Trip time"), wxTRANSLATE("s"), wxTRANSLATE("seconds"), kMaxTripSeconds, -1, false, "3600.0",
     [](const ProtectionSetting& s) { return s.trip_seconds; },
     [](ProtectionSetting& s, double v) { s.trip_seconds = v; }},
};

// Channels count from 0 in the code and from 1 on the screen.
wxString ChannelName(int channel) { return wxString::Format(_("HV %d"), channel + 1); }

// The number in `text`, with a '.' whatever the language, if it is one
// within 0..row.max.
std::optional<double> ParseNumber(const NumberRow& row, const wxString& text) {
  const wxString trimmed = wxString(text).Trim().Trim(false);
  double value = 0;
  // ToLong accepts only text that is a whole number from end to end, so "500.0" and "1e3" are
  // refused in such a row, though ToCDouble takes both. Empty text fails either way.
  if (row.whole) {
    long whole = 0;
    if (!trimmed.ToLong(&whole)) return std::nullopt;
    value = static_cast<double>(whole);
  } else if (!trimmed.ToCDouble(&value) || !std::isfinite(value)) {
    // "nan" can parse as a number, and it would pass the range check below because both
    // comparisons are false for it.
    return std::nullopt;
  }
  if (value < 0 || value > row.max) return std::nullopt;
  return value;
}

}  // namespace

ProtectionDialog::ProtectionDialog(wxWindow* parent, const ProtectionSettings& shown)
    : wxDialog(parent, wxID_ANY, _("Protection"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "ProtectionDialog"),
      settings_(shown) {
  // Row label, HV 1, HV 2, unit.
  auto* grid = new wxFlexGridSizer(4, wxSize(12, 6));
  grid->AddGrowableCol(1);
  grid->AddGrowableCol(2);
  // The sizer fills its cells in order, four to a row: without this empty corner, or the one after
  // the captions, everything that follows would shift out of its column.
  grid->AddStretchSpacer();
  for (int channel = 0; channel < 2; ++channel) {
    grid->Add(new wxStaticText(this, wxID_ANY, ChannelName(channel)), 0, wxALIGN_CENTER_HORIZONTAL);
  }
  grid->AddStretchSpacer();

  constexpr int kLabelFlags = wxALIGN_CENTER_VERTICAL;
  // The order of creation is also the Tab key's order: HV 1, then HV 2, then the next row.
  for (int r = 0; r < kProtectionRowCount; ++r) {
    const NumberRow& row = kRows[r];
    grid->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation(row.label)), 0, kLabelFlags);
    for (int channel = 0; channel < 2; ++channel) {
      // FromCDouble writes a '.' in every language, which is what ParseNumber reads back.
      auto* entry = new wxTextCtrl(this, wxID_ANY, wxString::FromCDouble(row.get(shown.output[channel]), row.decimals),
                                   wxDefaultPosition, wxDefaultSize, wxTE_RIGHT);
      MakeRoomForText(entry, row.widest);
      // For the first entry this gives "HV 1 voltage limit, volts".
      SetAccessibleName(entry, wxString::Format(_("%s %s, %s"), ChannelName(channel),
                                                wxGetTranslation(row.label).Lower(), wxGetTranslation(row.spoken)));
      grid->Add(entry, 0, wxEXPAND);
      entries_[r][channel] = entry;
    }
    grid->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation(row.unit)), 0, kLabelFlags);
  }

  grid->Add(new wxStaticText(this, wxID_ANY, _("Stop")), 0, kLabelFlags);
  // The positions matter: index 1 stands for kRampDown here and again when TransferDataFromWindow
  // reads the choice.
  const wxString stops[] = {_("At once"), _("Ramp down first")};
  for (int channel = 0; channel < 2; ++channel) {
    stop_[channel] = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, stops);
    stop_[channel]->SetSelection(shown.output[channel].stop == StopMode::kRampDown ? 1 : 0);
    SetAccessibleName(stop_[channel], wxString::Format(_("%s stop"), ChannelName(channel)));
    grid->Add(stop_[channel], 0, wxEXPAND);
  }
  grid->AddStretchSpacer();

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(grid, 1, wxALL | wxEXPAND, 12);
  column->Add(new wxStaticText(this, wxID_ANY, _("A ramp of 0 V/s jumps; a trip current of 0 mA trips never.")), 0,
              wxLEFT | wxRIGHT, 12);
  column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 12);
  SetSizerAndFit(column);
  // Centring needs the final size, which the sizer has only just set.
  CentreOnParent();
}

bool ProtectionDialog::TransferDataFromWindow() {
  // Starting from settings_ keeps the value of any field that has no control, and the early return
  // below leaves settings_ untouched.
  ProtectionSettings taken = settings_;
  for (int channel = 0; channel < 2; ++channel) {
    // Goes down one output's column before the next: with a bad trip time for HV 1 and a bad
    // voltage limit for HV 2, the message names HV 1's trip time.
    for (int r = 0; r < kProtectionRowCount; ++r) {
      const NumberRow& row = kRows[r];
      wxTextCtrl* entry = entries_[r][channel];
      const std::optional<double> value = ParseNumber(row, entry->GetValue());
      if (!value) {
        // Written with the row's own decimals, so that the limit reads like the entries.
        const wxString max = wxString::FromCDouble(row.max, row.decimals);
        wxMessageBox(wxString::Format(row.whole ? _("%s of %s: a whole number from 0 to %s %s, please.")
                                                : _("%s of %s: a number from 0 to %s %s, please (with a '.')."),
                                      wxGetTranslation(row.label), ChannelName(channel), max,
                                      wxGetTranslation(row.unit)),
                     _("Protection"), wxOK | wxICON_WARNING, this);
        entry->SetFocus();
        entry->SelectAll();
        return false;
      }
      row.set(taken.output[channel], *value);
    }
    taken.output[channel].stop = stop_[channel]->GetSelection() == 1 ? StopMode::kRampDown : StopMode::kAtOnce;
  }
  settings_ = taken;
  return true;
}

// The dialog lives only for this call, so the settings are returned as a copy. Closing the window
// by its frame counts as Cancel.
std::optional<ProtectionSettings> ProtectionDialog::Edit(wxWindow* parent, const ProtectionSettings& shown) {
  ProtectionDialog dialog(parent, shown);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.settings();
}

}  // namespace kolvane
