// The board's words and colours for a row.
#include <gtest/gtest.h>

#include "board_row_text.h"

namespace kolvane {
namespace {

using namespace std::chrono_literals;

// Ages round down, so 2999 ms reads "2 s". The cases sit on both sides of each change of unit:
// 59999 ms is still seconds and 60000 ms is a minute. Hours run on to 48, not 24, so 47 h 59 min
// reads "47 h" and days begin at "2 d".
TEST(BoardRowTextTest, AgesInTheirLargestWholeUnit) {
  const struct {
    std::chrono::milliseconds age;
    const char* text;
  } cases[] = {{0ms, "0 s"},          {2999ms, "2 s"},     {59999ms, "59 s"},  {60000ms, "1 min"},
               {3599999ms, "59 min"}, {3600000ms, "1 h"}, {47h + 59min, "47 h"}, {48h, "2 d"}};
  for (const auto& c : cases) EXPECT_EQ(AgeText(c.age), c.text) << c.age.count();
}

// The cases fix an order of precedence. Offline is grey even for a tripped output, a trip is red
// even when its reading is stale, and staleness greys only what is left. Output 0 with no state
// stays plain although stale is set.
TEST(BoardRowTextTest, RedForATripOnlineGreyForWhatIsNotNews) {
  OutputView tripped;
  tripped.state = OutputState::kTripped;
  const struct {
    const char* name;
    bool online;
    int output;
    std::optional<OutputView> state;
    bool stale;
    RowLook look;
  } cases[] = {
      {"online, fresh", true, 1, OutputView(), false, RowLook::kPlain},
      {"online, stale", true, 1, OutputView(), true, RowLook::kGrey},
      {"tripped, its reading stale", true, 2, tripped, true, RowLook::kRed},
      {"tripped, station offline", false, 2, tripped, true, RowLook::kGrey},
      {"offline, fresh reading", false, 1, OutputView(), false, RowLook::kGrey},
      {"a station with no output yet", true, 0, std::nullopt, true, RowLook::kPlain},
  };
  for (const auto& c : cases) {
    BoardRow row;
    row.online = c.online;
    row.output = c.output;
    row.state = c.state;
    row.stale = c.stale;
    EXPECT_EQ(LookOf(row), c.look) << c.name;
  }
}

TEST(BoardRowTextTest, TheStateColumnSaysAStationIsOffline) {
  BoardRow row;
  row.station = "bench-1";
  row.output = 1;
  row.state = OutputView();
  row.state->state = OutputState::kOn;
  row.online = true;
  EXPECT_EQ(BoardCell(row, BoardColumn::kState), "On");
  row.online = false;
  EXPECT_EQ(BoardCell(row, BoardColumn::kState), "Station offline (last: On)");
  // With no state ever heard there is nothing to put in brackets, and the current cell is empty
  // rather than a zero.
  row.state.reset();
  EXPECT_EQ(BoardCell(row, BoardColumn::kState), "Station offline");
  EXPECT_EQ(BoardCell(row, BoardColumn::kCurrent), "");
  EXPECT_EQ(BoardCell(row, BoardColumn::kOutput), "HV 1");

  BoardCounts counts;
  counts.stations = 1;
  EXPECT_EQ(BoardCountsText(counts), "1 station, 0 offline, 0 outputs tripped");
  counts.stations = 12;
  counts.tripped = 1;
  // Malformed messages and refused stations are added into one figure: 2 + 1 gives "3 messages
  // ignored". Lost messages are counted apart, so the figure stays 3 below when one is lost.
  counts.malformed = 2;
  counts.stations_refused = 1;
  EXPECT_EQ(BoardCountsText(counts), "12 stations, 0 offline, 1 output tripped; 3 messages ignored");
  counts.lost = 1;
  EXPECT_EQ(BoardCountsText(counts),
            "12 stations, 0 offline, 1 output tripped; 3 messages ignored; 1 message lost, the board fell behind");
}

}  // namespace
}  // namespace kolvane
