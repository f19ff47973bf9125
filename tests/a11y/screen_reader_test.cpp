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
    // HV 2's state depends on whether its Go came before its wrong echo.
    EXPECT_NE(heard.find("label\tHV 2: "), std::string::npos) << heard;
  }
};

using PanelScreenReader = ScreenReader<USBKolvaneSupplyFrame>;
using MonitorScreenReader = ScreenReader<KolvaneExcelFrame>;
using ChartScreenReader = ScreenReader<USBKolvaneSupplyFrame>;

TEST_F(PanelScreenReader, HearsEachEntryDisplayAndTheStatusBar) {
  ExpectNames({"text\tHV 1 set-point, volts", "text\tHV 2 set-point, volts",
               "text\tHV 1 measured current, milliamps", "text\tHV 1 measured voltage, volts",
               "text\tHV 2 measured current, milliamps", "text\tHV 2 measured voltage, volts",
               "label\tHV 1: On"});
}

TEST_F(MonitorScreenReader, HearsEachDisplayAndTheStatusBar) {
  ExpectNames({"text\tHV 1 measured current, milliamps", "text\tHV 1 measured voltage, volts",
               "text\tHV 2 measured current, milliamps", "text\tHV 2 measured voltage, volts",
               "label\tHV 1: On"});
}

// The chart: what it shows and the latest values, as the reader hears them.
TEST_F(ChartScreenReader, HearsWhatTheChartShowsAndItsLatestValues) {
  ASSERT_NE(OpenChartAfterAReading(), nullptr);
  const std::string heard = ReadOverAccessibilityBus();
  EXPECT_NE(heard.find(std::string("\t") + kChartName + "\n"), std::string::npos) << heard;
  EXPECT_NE(heard.find(std::string("description\t") + kChartDescription + "\n"), std::string::npos) << heard;
}

}  // namespace
}  // namespace kolvane
