/*
 * Answers the control's questions about text and colour from the rows last handed in, working each
 * cell out afresh and keeping no text. ShowRows swaps in the new rows before it touches the item
 * count, so the control is not told of rows that are not there yet.
 */
#include "board_list.h"

#include <wx/settings.h>

#include <utility>

#include "board_row_text.h"

namespace kolvane {
namespace {

// Wide enough for the longest text of each column at the default font.
constexpr int kColumnWidths[kBoardColumns] = {160, 70, 360, 110, 100, 70};

}  // namespace

BoardList::BoardList(wxWindow* parent, wxWindowID id, UtcOffset offset)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES),
      offset_(std::move(offset)) {
  for (int column = 0; column < kBoardColumns; ++column) {
    const bool number = column == int(BoardColumn::kCurrent) || column == int(BoardColumn::kVoltage) ||
                        column == int(BoardColumn::kAge);
    AppendColumn(BoardHeading(BoardColumn(column)), number ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT,
                 FromDIP(kColumnWidths[column]));
  }
  grey_.SetTextColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  // Red on the list's own background: dark enough to read on white.
  red_.SetTextColour(wxColour(0xC0, 0x00, 0x00));
}

void BoardList::ShowRows(std::vector<BoardRow> rows) {
  rows_ = std::move(rows);
  const long count = static_cast<long>(rows_.size());
  // The repaint is asked for even when the count stays, as the same number of rows can hold new
  // readings. Without rows the range would end at -1.
  if (GetItemCount() != count) SetItemCount(count);
  if (count > 0) RefreshItems(0, count - 1);
}

long BoardList::ChosenRow() const {
  long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (row < 0) row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
  // The control's row may lie past the end of the rows: row 5 of 3 gives -1.
  return row >= 0 && row < static_cast<long>(rows_.size()) ? row : -1;
}

wxString BoardList::OnGetItemText(long item, long column) const {
  if (item < 0 || item >= static_cast<long>(rows_.size()) || column < 0 || column >= kBoardColumns) return wxString();
  return BoardCell(rows_[item], BoardColumn(column), offset_);
}

// The control does not delete what it gets, so a member's address will do; nullptr means the
// default look.
wxItemAttr* BoardList::OnGetItemAttr(long item) const {
  if (item < 0 || item >= static_cast<long>(rows_.size())) return nullptr;
  switch (LookOf(rows_[item])) {
    case RowLook::kGrey: return &grey_;
    case RowLook::kRed: return &red_;
    case RowLook::kPlain: break;
  }
  return nullptr;
}

}  // namespace kolvane
