#pragma once
// The words of the board's rows and its status bar, made of a BoardRow:
//
//   Station   Output  State                                    Current (mA)  Voltage (V)  Age
//   bench-1   HV 1    On                                       1.234         1500         1 s
//   bench-1   HV 2    Tripped: 2.345 mA over 2.000 mA at 14:03:07
//   bench-2   HV 1    Station offline (last: On)               0.750         1500         5 min
//
// Numbers as the stations' own displays write them ('.' whatever the
// locale); a trip's time in the board's local time.
#include <wx/string.h>

#include <chrono>

#include "board_model.h"
#include "iso_local_time.h"

namespace kolvane {

enum class BoardColumn { kStation, kOutput, kState, kCurrent, kVoltage, kAge };
constexpr int kBoardColumns = 6;

// The column's heading: "Station", "Output", "State", "Current (mA)",
// "Voltage (V)", "Age".
wxString BoardHeading(BoardColumn column);
wxString BoardCell(const BoardRow& row, BoardColumn column, const UtcOffset& offset = SystemUtcOffset);

// "0 s" to "59 s", "1 min" to "59 min", "1 h" to "47 h", then days.
wxString AgeText(std::chrono::milliseconds age);

// How a row is drawn: grey for what is not news (a station offline, a
// reading stale), red for an output tripped on a station online.
enum class RowLook { kPlain, kGrey, kRed };
RowLook LookOf(const BoardRow& row);

// "3 stations, 1 offline, 1 output tripped", and what was ignored or lost
// when anything was.
wxString BoardCountsText(const BoardCounts& counts);

}  // namespace kolvane
