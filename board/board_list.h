#pragma once
// The board's table: one row per station output (BoardRow), drawn on demand
// (a virtual list: the control asks for the cells it shows, so a thousand
// stations cost no more than the rows on the screen). Grey rows are not
// news: a station offline, a reading stale; red rows are tripped outputs.
#include <wx/listctrl.h>

#include <vector>

#include "board_model.h"
#include "iso_local_time.h"

namespace kolvane {

class BoardList : public wxListCtrl {
 public:
  BoardList(wxWindow* parent, wxWindowID id, UtcOffset offset = SystemUtcOffset);

  // The rows to show from now on.
  void ShowRows(std::vector<BoardRow> rows);
  const std::vector<BoardRow>& rows() const { return rows_; }
  // The row selected, or else focused; -1 when none.
  long ChosenRow() const;

  wxString OnGetItemText(long item, long column) const override;
  wxItemAttr* OnGetItemAttr(long item) const override;

 private:
  UtcOffset offset_;
  std::vector<BoardRow> rows_;
  mutable wxItemAttr grey_;
  mutable wxItemAttr red_;
};

}  // namespace kolvane
