// What a screen reader hears: each program's window read over the
// accessibility bus by a separate process, while the window runs.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/arrstr.h>
#include <wx/utils.h>

#include <string>

#include "frame_fixture.h"
#include "kolvane_excel_frame.h"
#include "usb_kolvane_supply_frame.h"

namespace kolvane {
namespace {

// The probe's "role\tname" lines; the frame keeps answering while it runs.
std::string ReadOverAccessibilityBus() {
  wxArrayString output, errors;
  const wxString probe = wxString::FromUTF8(KOLVANE_ATSPI_PROBE);
  const long status = wxExecute(probe + " " + wxString::Format("%ld", static_cast<long>(getpid())),
                                output, errors, wxEXEC_SYNC);
  std::string text;
  for (const wxString& line : output) text += line.utf8_string() + "\n";
  for (const wxString& line : errors) ADD_FAILURE() << line.utf8_string();
  EXPECT_EQ(status, 0);
  return text;
}

template <typename Frame>
class ScreenReader : public testing::FrameFixture<Frame> {
 protected:
  void ExpectNames(const std::vector<std::string>& lines) {
    // A reply byte shown in the status bar: the reader hears it too.
    this->frame_->UsbGo();
    this->supply_[1]->SetAnswer(SimulatedSupply::Answer::kWrongLetter);
    this->supply_[1]->SetWrongLetter(0xC8);
    this->frame_->UsbRead();
    ASSERT_TRUE(this->frame_->SettleForTesting());
    const std::string heard = ReadOverAccessibilityBus();
    for (const std::string& line : lines) {
      EXPECT_NE(heard.find(line + "\n"), std::string::npos) << line << "\nheard:\n" << heard;
    }
    EXPECT_NE(heard.find("status bar\tError, command = \u00C8\n"), std::string::npos) << heard;
  }
};

using PanelScreenReader = ScreenReader<USBKolvaneSupplyFrame>;
using MonitorScreenReader = ScreenReader<KolvaneExcelFrame>;

TEST_F(PanelScreenReader, HearsEachEntryDisplayAndTheStatusBar) {
  ExpectNames({"text\tHV 1 set-point, volts", "text\tHV 2 set-point, volts",
               "text\tHV 1 measured current, milliamps", "text\tHV 1 measured voltage, volts",
               "text\tHV 2 measured current, milliamps", "text\tHV 2 measured voltage, volts"});
}

TEST_F(MonitorScreenReader, HearsEachDisplayAndTheStatusBar) {
  ExpectNames({"text\tHV 1 measured current, milliamps", "text\tHV 1 measured voltage, volts",
               "text\tHV 2 measured current, milliamps", "text\tHV 2 measured voltage, volts"});
}

// The chart: what it shows and the latest values, as the reader hears them.
TEST_F(PanelScreenReader, HearsWhatTheChartShowsAndItsLatestValues) {
  frame_->UsbGo();
  frame_->UsbRead();
  ASSERT_TRUE(frame_->SettleForTesting());
  wxCommandEvent open(wxEVT_MENU, USBKolvaneSupplyFrame::kChartMenuId);
  frame_->GetEventHandler()->ProcessEvent(open);
  ASSERT_NE(frame_->chart(), nullptr);
  const std::string heard = ReadOverAccessibilityBus();
  EXPECT_NE(heard.find("\tChart of the readings\n"), std::string::npos) << heard;
  EXPECT_NE(heard.find("description\tCurrent in milliamps and voltage in volts of HV 1 and HV 2 against time, "
                       "the last 10 min. Latest: HV 1: 0.000 mA, 0 V; HV 2: 0.000 mA, 0 V.\n"),
            std::string::npos)
      << heard;
}

}  // namespace
}  // namespace kolvane
