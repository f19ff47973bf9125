// The board's window for real on the display: rows for the messages it is
// fed, a tripped output red, an offline station and a stale reading grey,
// the link told once in the status bar, and the demo with its own broker.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/weakref.h>

#include <chrono>
#include <memory>
#include <string>

#include "board_row_text.h"
#include "captured_log.h"
#include "gui_helpers.h"
#include "kolvane_board_frame.h"
#include "local_broker.h"
#include "station_payloads.h"
#include "temp_folder.h"

namespace kolvane {
namespace {

using namespace std::chrono_literals;

// Whether something takes connections on 127.0.0.1:`port`.
bool PortAnswers(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool answered = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(s);
  return answered;
}

class BoardFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new KolvaneBoardFrame(
        nullptr, BoardServices{DataPaths(wxString::FromUTF8(folder_.path())), std::make_shared<IOFile>(), false});
    frame_->Show();
  }
  void TearDown() override {
    if (frame_) {
      frame_->Destroy();
      EXPECT_TRUE(testing::WaitUntilDestroyed(frame_));
    }
    EXPECT_TRUE(log_.Errors().empty());
  }
  void Feed(const std::string& topic, const std::string& payload, bool retained = false) {
    frame_->inbox()->MessageArrived(topic, payload, retained);
  }
  static std::string ReadingNow(std::uint16_t counts, std::uint64_t seq) {
    return ReadingPayload(Reading{WallClock::now(), counts, 1500, 1}, seq);
  }
  static std::string StateOf(OutputState state) {
    OutputView view;
    view.state = state;
    if (state == OutputState::kTripped) view.trip = TripRecord{WallClock::now(), 2.345, 2.0, 0.5, DeviceIdentity()};
    return StatePayload(view);
  }
  wxString Cell(long row, BoardColumn column) const { return frame_->list()->GetItemText(row, int(column)); }
  wxString Status(int field) const { return frame_->GetStatusBar()->GetStatusText(field); }

  testing::CapturedLog log_;
  testing::TempFolder folder_;
  wxWeakRef<KolvaneBoardFrame> frame_;
};

TEST_F(BoardFrameTest, RowsShowTheStationsTrippedInRedAndWhatIsNotNewsInGrey) {
  Feed("kolvane/bench-2/status", "online");
  Feed("kolvane/bench-2/output/1/state", StateOf(OutputState::kOn));
  Feed("kolvane/bench-2/output/1/reading", ReadingNow(1234, 7));
  Feed("kolvane/bench-2/output/2/state", StateOf(OutputState::kTripped));
  Feed("kolvane/bench-1/output/1/reading", ReadingNow(750, 3));
  Feed("kolvane/bench-1/status", "offline");
  Feed("kolvane/bench-3/status", "online");
  Feed("kolvane/bench-3/output/2/reading", ReadingNow(500, 9), /*retained=*/true);
  Feed("kolvane/bench-3/protection", "{}");
  frame_->TakeNews();

  BoardList* list = frame_->list();
  ASSERT_EQ(list->GetItemCount(), 4);
  const wxColour grey = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
  const struct {
    const char* station;
    const char* output;
    const char* state_starts;
    const char* current;
    std::optional<wxColour> colour;
  } rows[] = {
      {"bench-1", "HV 1", "Station offline", "0.750", grey},
      {"bench-2", "HV 1", "On", "1.234", std::nullopt},
      {"bench-2", "HV 2", "Tripped: 2.345 mA over 2.000 mA at ", "", wxColour(0xC0, 0, 0)},
      {"bench-3", "HV 2", "", "0.500", grey},  // kept by the broker: not news
  };
  for (long i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Cell(i, BoardColumn::kStation), rows[i].station);
    EXPECT_EQ(Cell(i, BoardColumn::kOutput), rows[i].output);
    EXPECT_TRUE(Cell(i, BoardColumn::kState).StartsWith(rows[i].state_starts)) << Cell(i, BoardColumn::kState);
    EXPECT_EQ(Cell(i, BoardColumn::kCurrent), rows[i].current);
    const wxItemAttr* attr = list->OnGetItemAttr(i);
    ASSERT_EQ(attr != nullptr, rows[i].colour.has_value());
    if (attr) {
      EXPECT_EQ(attr->GetTextColour(), *rows[i].colour);
    }
  }
  EXPECT_EQ(Cell(1, BoardColumn::kVoltage), "1500");
  EXPECT_EQ(Cell(1, BoardColumn::kAge), "0 s");
  EXPECT_EQ(Status(1), "3 stations, 1 offline, 1 output tripped; 1 message ignored");

  // The live reading turns grey once it is past 3 s without another.
  ASSERT_TRUE(testing::RunEventsUntil([&] { return list->OnGetItemAttr(1) != nullptr; }, 5s));
  EXPECT_EQ(list->OnGetItemAttr(1)->GetTextColour(), grey);
  EXPECT_EQ(Cell(1, BoardColumn::kAge), "3 s");
}

TEST_F(BoardFrameTest, AStationsChartOpensOnItsRowAndFollowsItsReadings) {
  Feed("kolvane/bench-1/output/1/reading", ReadingNow(1000, 1));
  Feed("kolvane/bench-2/status", "online");
  frame_->TakeNews();
  EXPECT_FALSE(frame_->OpenChart(1)) << "bench-2 has no readings";
  wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, KolvaneBoardFrame::ID_LISTCTRL1);
  activate.SetEventObject(frame_->list());
  activate.m_itemIndex = 0;
  frame_->list()->GetEventHandler()->ProcessEvent(activate);
  ChartFrame* chart = frame_->chart("bench-1");
  ASSERT_NE(chart, nullptr);
  EXPECT_TRUE(chart->LatestText().Contains("HV 1: 1.000 mA, 1500 V")) << chart->LatestText();
  Feed("kolvane/bench-1/output/1/reading", ReadingNow(2000, 2));
  frame_->TakeNews();
  EXPECT_TRUE(testing::RunEventsUntil([&] { return chart->LatestText().Contains("HV 1: 2.000 mA"); }))
      << chart->LatestText();
  // Saved off the window's thread.
  const std::string csv = folder_ / "bench-1.csv";
  chart->SaveReadings(wxString::FromUTF8(csv));
  const auto saved = [&] { return testing::TempFolder::Read(csv).find(",2.000,1500") != std::string::npos; };
  EXPECT_TRUE(testing::RunEventsUntil(saved)) << testing::TempFolder::Read(csv);
}

// The broker being unreachable is told in the status bar once for the
// outage, however often the client tries again.
// The broker is the one Network.txt names, read at start, whether or not
// this machine's station publishes.
TEST_F(BoardFrameTest, AnUnreachableBrokerIsToldOnce) {
  testing::TempFolder::Write(folder_ / "Network.txt",
                             "publish = no\r\nhost = 127.0.0.1\r\nport = 1\r\ntls = no\r\n");  // tcpmux: never served
  frame_->Destroy();
  ASSERT_TRUE(testing::WaitUntilDestroyed(frame_));
  frame_ = new KolvaneBoardFrame(
      nullptr, BoardServices{DataPaths(wxString::FromUTF8(folder_.path())), std::make_shared<IOFile>(), true});
  frame_->Show();
  ASSERT_TRUE(testing::RunEventsUntil([&] { return Status(0) == "Broker unreachable"; }));
  const int changes = frame_->link_changes();
  // The client tries again after 1 s, then 2 s more.
  testing::RunEventsUntil([] { return false; }, 3500ms);
  EXPECT_EQ(Status(0), "Broker unreachable");
  EXPECT_EQ(frame_->link_changes(), changes);

  frame_->Connect(DefaultNetworkSettings("board"), std::string());
  EXPECT_EQ(Status(0), "Not connected: No broker host is set (Network, Network settings...)");
}

// The demo: a broker of its own, three stations on it, one of them tripped
// a few seconds in; the broker goes with the board.
TEST_F(BoardFrameTest, TheDemoShowsItsStationsAndItsBrokerGoesWithTheBoard) {
  if (LocalBroker::FindProgram().empty()) GTEST_SKIP() << "no mosquitto here";
  frame_->StartDemo();
  BoardList* list = frame_->list();
  const auto tripped_row = [&] {
    for (long i = 0; i < list->GetItemCount(); ++i) {
      if (Cell(i, BoardColumn::kState).StartsWith("Tripped")) return i;
    }
    return -1L;
  };
  ASSERT_TRUE(testing::RunEventsUntil([&] { return list->GetItemCount() == 6 && tripped_row() >= 0; }, 15s))
      << list->GetItemCount() << " rows; " << Status(0);
  EXPECT_EQ(Cell(tripped_row(), BoardColumn::kStation), "demo-bench-2");
  EXPECT_EQ(Cell(tripped_row(), BoardColumn::kOutput), "HV 2");
  EXPECT_EQ(Status(0), wxString::Format("Connected to 127.0.0.1:%d", frame_->demo_port()));
  EXPECT_TRUE(frame_->demo_running());
  EXPECT_EQ(frame_->GetTitle(), "KolvaneBoard (simulated)");
  const int port = frame_->demo_port();
  EXPECT_TRUE(PortAnswers(port));
  frame_->Destroy();
  EXPECT_TRUE(testing::WaitUntilDestroyed(frame_));
  EXPECT_TRUE(testing::RunEventsUntil([&] { return !PortAnswers(port); }, 3s));
}

}  // namespace
}  // namespace kolvane
