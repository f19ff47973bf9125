/*
 * Puts board rows and counts into translated text for display, and picks the look of each row.
 * Nothing is kept between calls: cells, look and summary all follow from the row or counts passed
 * in, so they agree as long as they are given the same snapshot.
 */
#include "board_row_text.h"

#include <wx/intl.h>

#include "output_state_text.h"
#include "reading_text.h"

namespace kolvane {

wxString BoardHeading(BoardColumn column) {
  switch (column) {
    case BoardColumn::kStation: return _("Station");
    case BoardColumn::kOutput: return _("Output");
    case BoardColumn::kState: return _("State");
    case BoardColumn::kCurrent: return _("Current (mA)");
    case BoardColumn::kVoltage: return _("Voltage (V)");
    case BoardColumn::kAge: return _("Age");
  }
  return wxString();
}

// Each unit is cut off, not rounded: 119999 ms is 119 s and reads "1 min". Hours run up to 47, so
// days start at "2 d" and "1 d" never appears.
wxString AgeText(std::chrono::milliseconds age) {
  const long long seconds = age.count() / 1000;
  if (seconds < 60) return wxString::Format(_("%lld s"), seconds);
  if (seconds < 3600) return wxString::Format(_("%lld min"), seconds / 60);
  if (seconds < 48 * 3600) return wxString::Format(_("%lld h"), seconds / 3600);
  return wxString::Format(_("%lld d"), seconds / 86400);
}

wxString BoardCell(const BoardRow& row, BoardColumn column, const UtcOffset& offset) {
  switch (column) {
    case BoardColumn::kStation: return wxString::FromUTF8(row.station);
    case BoardColumn::kOutput: return row.output ? wxString::Format(_("HV %d"), row.output) : wxString();
    case BoardColumn::kState: {
      const wxString state = row.state ? OutputStateText(*row.state, offset) : wxString();
      // Online rows show the bare state, empty if none was heard. Offline ones keep the last state
      // in brackets, so it is not taken for the present one.
      if (row.online) return state;
      return state.empty() ? _("Station offline") : wxString::Format(_("Station offline (last: %s)"), state);
    }
    case BoardColumn::kCurrent: return row.reading ? wxString(CurrentText(row.reading->reading)) : wxString();
    case BoardColumn::kVoltage: return row.reading ? wxString(VoltageText(row.reading->reading)) : wxString();
    case BoardColumn::kAge: return row.reading ? AgeText(row.age) : wxString();
  }
  return wxString();
}

RowLook LookOf(const BoardRow& row) {
  // Tested before the trip, so a tripped output of an offline station is grey; BoardCounts leaves
  // it out of the tripped figure in the same way.
  if (!row.online) return RowLook::kGrey;
  // A tripped output reads nothing more: its stale reading does not hide the trip.
  if (row.state && row.state->state == OutputState::kTripped) return RowLook::kRed;
  // A station heard of, no output yet, is not a reading shown as news.
  if (row.output != 0 && row.stale) return RowLook::kGrey;
  return RowLook::kPlain;
}

wxString BoardCountsText(const BoardCounts& counts) {
  using Count = unsigned long long;
  // The counts mix std::size_t and 64-bit types, so each is cast to the exact type that %llu
  // expects.
  wxString text = wxString::Format(wxPLURAL("%llu station", "%llu stations", counts.stations), Count(counts.stations));
  text += wxString::Format(_(", %llu offline"), Count(counts.offline));
  text += wxString::Format(wxPLURAL(", %llu output tripped", ", %llu outputs tripped", counts.tripped),
                           Count(counts.tripped));
  // Three reasons for ignoring a message are added into one figure: 2 malformed, 1 unknown topic
  // and 4 refused read "; 7 messages ignored". At zero the part is left out.
  const Count ignored = counts.malformed + counts.unknown_topics + counts.stations_refused;
  if (ignored) text += wxString::Format(wxPLURAL("; %llu message ignored", "; %llu messages ignored", ignored), ignored);
  if (counts.lost) {
    text += wxString::Format(wxPLURAL("; %llu message lost, the board fell behind",
                                      "; %llu messages lost, the board fell behind", counts.lost),
                             Count(counts.lost));
  }
  return text;
}

}  // namespace kolvane
