#pragma once
// A program's main frame, built for real on the display, over two simulated
// supplies and a temporary data folder whose settings files hold 'C'.
#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/statbox.h>
#include <wx/statusbr.h>
#include <wx/weakref.h>

#include <memory>
#include <string>
#include <vector>

#include "accessible_name.h"
#include "captured_log.h"
#include "channel_engine.h"
#include "data_paths.h"
#include "gui_helpers.h"
#include "menu_expectations.h"
#include "output_state_text.h"
#include "program_services.h"
#include "protection_dialog.h"
#include "sent_letters.h"
#include "simulated_supply.h"
#include "station_frame.h"
#include "temp_folder.h"

namespace kolvane::testing {

template <typename Frame>
class FrameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TempFolder::MakeFolder(folder_ / "Output"));
    WriteSettings(0, "C 0000 0\r\n");
    WriteSettings(1, "C 0000 0\r\n");
    auto bus = std::make_unique<SimulatedHidBus>();
    bus_ = bus.get();
    supply_[0] = AddSupply(*bus_, 0, 1000);
    supply_[1] = AddSupply(*bus_, 1, 2000);
    supplies_ = std::make_shared<Supplies>(Wrap(std::move(bus)));
    frame_ = new Frame(nullptr, wxID_ANY, ProgramServices{supplies_, Files(), DataPaths(wxString::FromUTF8(folder_.path()))});
    frame_->SetProgramStarter([this](const std::vector<wxString>& argv) {
      started_.push_back(argv);
      return true;
    });
    frame_->Show();
    ASSERT_TRUE(frame_->SettleForTesting());  // the discovery it queued has run
  }

  // The platform the frame gets: the bus itself, or what a test puts in
  // front of it.
  virtual std::unique_ptr<HidBus> Wrap(std::unique_ptr<SimulatedHidBus> bus) { return bus; }
  // The file layer the frame gets: the system's, or one a test controls.
  virtual std::shared_ptr<IOFile> Files() { return std::make_shared<IOFile>(); }

  void TearDown() override {
    if (frame_) {
      frame_->Destroy();
      EXPECT_TRUE(WaitUntilDestroyed(frame_));
    }
  }

  void WriteSettings(int channel, const std::string& text) {
    TempFolder::Write(folder_ / ("Settings_" + std::to_string(channel + 1) + ".txt"), text);
  }
  std::string Log(int channel) const {
    return TempFolder::Read(folder_ / ("Output/Output_" + std::to_string(channel + 1) + ".txt"));
  }
  // Letters sent, as "0G 1G".
  std::string Sent() const { return testing::SentLetters(bus_->sent()); }
  wxString TextOf(long id) const { return frame_->FindWindow(id)->GetLabel(); }
  // Go, one reading of 0 V on both channels, then View > Chart; the chart
  // window, or null.
  ChartFrame* OpenChartAfterAReading() {
    frame_->UsbGo();
    frame_->UsbRead();
    if (!frame_->SettleForTesting()) return nullptr;
    wxCommandEvent open(wxEVT_MENU, Frame::kChartMenuId);
    frame_->GetEventHandler()->ProcessEvent(open);
    return frame_->chart();
  }
  // What a screen reader is to hear of that chart.
  static constexpr const char* kChartName = "Chart of the readings";
  static constexpr const char* kChartDescription =
      "Current in milliamps and voltage in volts of HV 1 and HV 2 against time, the last 10 min. "
      "Latest: HV 1: 0.000 mA, 0 V; HV 2: 0.000 mA, 0 V.";
  // The help file in the data folder, joined with the system's separator.
  wxString HelpFile() const {
    const wxString separator = wxFileName::GetPathSeparator();
    return wxString::FromUTF8(folder_.path()) + separator + "Help Files" + separator + "KLVN Help.chm";
  }
  // The longest error text the operations show, in status field 0: the room
  // the field gives it against the width wx draws it in, after layout.
  void ExpectTheLongestStatusTextFits() {
    wxStatusBar* bar = frame_->GetStatusBar();
    const wxString text = WidestStatusText();
    bar->SetStatusText(text, 0);
    RunEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(0, field));
    EXPECT_GE(field.width - 2 * bar->GetBorderX(), bar->GetTextExtent(text).x)
        << "the field is " << field.width << " px wide";
  }

  // Output `channel`'s state label: on the panel, in the row of `reading`
  // and to its right, overlapping no other control, showing Off, with its
  // name for a screen reader.
  void ExpectStateLabelBeside(int channel, wxWindow* reading) {
    wxWindow* label = frame_->state_label(channel);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetParent(), reading->GetParent());
    const wxRect at = label->GetRect();
    const wxRect row = reading->GetRect();
    EXPECT_GE(at.GetLeft(), row.GetRight()) << "not right of the reading";
    EXPECT_TRUE(at.GetTop() < row.GetBottom() && at.GetBottom() > row.GetTop()) << "not in the reading's row";
    for (wxWindow* other : label->GetParent()->GetChildren()) {
      if (other != label && !other->IsTopLevel() && other->IsShown() && !dynamic_cast<wxStaticBox*>(other)) {
        EXPECT_FALSE(at.Intersects(other->GetRect())) << "overlaps " << other->GetName() << " " << other->GetLabel();
      }
    }
    EXPECT_EQ(label->GetLabel(), "Off");
    EXPECT_EQ(AccessibleName(label), wxString::Format("HV %d: Off", channel + 1));
  }
  // The Protection menu, third from the right (before Help and, in a demo,
  // Demo): its items, the acknowledgements disabled.
  void ExpectProtectionMenu(wxMenu* menu) {
    ExpectMenuItems(menu, {{Frame::kProtectionMenuId, "Protection settings...\tCtrl+P",
                            "Set each output's voltage limit, ramps and over-current trip"},
                           {wxID_SEPARATOR},
                           {Frame::kAcknowledgeMenuId[0], "Acknowledge HV 1 trip",
                            "Let HV 1 be switched on again after its over-current trip"},
                           {Frame::kAcknowledgeMenuId[1], "Acknowledge HV 2 trip",
                            "Let HV 2 be switched on again after its over-current trip"}});
    EXPECT_FALSE(menu->IsEnabled(Frame::kAcknowledgeMenuId[0]));
    EXPECT_FALSE(menu->IsEnabled(Frame::kAcknowledgeMenuId[1]));
  }
  // The Network menu at `position`: its one item.
  void ExpectNetworkMenu(wxMenuBar* bar, size_t position) {
    EXPECT_EQ(bar->GetMenuLabel(position), "&Network");
    ExpectMenuItems(bar->GetMenu(position), {{Frame::kNetworkMenuId, "Network settings...\tCtrl+N",
                                              "Publish this station's readings, states and events to a broker"}});
  }
  // A state told by the station, as the station tells the window.
  void TellState(int channel, const OutputView& view) {
    StationWindow& window = *frame_;
    window.ShowOutputState(channel, view);
  }

  TempFolder folder_;
  CapturedLog log_;
  SimulatedHidBus* bus_ = nullptr;
  std::shared_ptr<Supplies> supplies_;  // the frame's: read its link only once the frame is settled
  std::shared_ptr<SimulatedSupply> supply_[2];
  wxWeakRef<Frame> frame_;
  std::vector<std::vector<wxString>> started_;
};

}  // namespace kolvane::testing
