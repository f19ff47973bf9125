// What a Windows screen reader hears: each window's name and role asked
// through Microsoft Active Accessibility (oleacc), as a screen reader asks.
#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>
#include <wx/statusbr.h>

#include <string>
#include <vector>

#include "frame_fixture.h"
#include "kolvane_excel_frame.h"
#include "usb_kolvane_supply_frame.h"

namespace kolvane {
namespace {

// One window's answers from oleacc. The defaults stay wherever a question goes unanswered, so a
// failed query shows up as role 0 or an empty string in the comparison.
struct Heard {
  long role = 0;
  std::wstring name;
  std::wstring description;
};

// Needs an existing window, since its handle is taken without a null check. Asks the client-area
// object, then copies each answer out before freeing it.
Heard AskOleacc(wxWindow* window) {
  Heard heard;
  IAccessible* accessible = nullptr;
  if (FAILED(AccessibleObjectFromWindow(static_cast<HWND>(window->GetHandle()), OBJID_CLIENT,
                                        __uuidof(IAccessible), reinterpret_cast<void**>(&accessible)))) {
    return heard;
  }
  VARIANT self;
  VariantInit(&self);
  // CHILDID_SELF asks about the control itself, not one of its child elements.
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  // S_FALSE means the object has no name and would pass SUCCEEDED, hence the exact test for S_OK.
  // The caller owns the returned BSTR.
  if (accessible->get_accName(self, &name) == S_OK && name) {
    heard.name = name;
    SysFreeString(name);
  }
  BSTR description = nullptr;
  if (accessible->get_accDescription(self, &description) == S_OK && description) {
    heard.description = description;
    SysFreeString(description);
  }
  VARIANT role;
  VariantInit(&role);
  // MSAA also allows a role given as a string; only a numeric one is kept.
  if (accessible->get_accRole(self, &role) == S_OK && role.vt == VT_I4) heard.role = role.lVal;
  accessible->Release();
  return heard;
}

template <typename Frame>
class MsaaNames : public testing::FrameFixture<Frame> {
 protected:
  // Checks with EXPECT, so one wrong row does not hide the rows after it.
  void ExpectNames(const std::vector<std::pair<long, const wchar_t*>>& rows) {
    for (const auto& [id, expected] : rows) {
      const Heard heard = AskOleacc(this->frame_->FindWindow(id));
      EXPECT_EQ(heard.name, expected) << "window " << id;
      EXPECT_EQ(heard.role, ROLE_SYSTEM_TEXT) << "window " << id;
    }
  }
};

using PanelMsaaNames = MsaaNames<USBKolvaneSupplyFrame>;
using MonitorMsaaNames = MsaaNames<KolvaneExcelFrame>;

TEST_F(PanelMsaaNames, EachEntryAndDisplayIsNamed) {
  using F = USBKolvaneSupplyFrame;
  // The ID numbers follow neither channel nor quantity: ID_TEXTCTRL4 is the HV 2 set-point here,
  // but the HV 2 voltage display in the monitor frame.
  ExpectNames({{F::ID_TEXTCTRL1, L"HV 1 set-point, volts"},
               {F::ID_TEXTCTRL4, L"HV 2 set-point, volts"},
               {F::ID_TEXTCTRL3, L"HV 1 measured current, milliamps"},
               {F::ID_TEXTCTRL2, L"HV 1 measured voltage, volts"},
               {F::ID_TEXTCTRL5, L"HV 2 measured current, milliamps"},
               {F::ID_TEXTCTRL6, L"HV 2 measured voltage, volts"}});
}

TEST_F(MonitorMsaaNames, EachDisplayIsNamed) {
  using F = KolvaneExcelFrame;
  ExpectNames({{F::ID_TEXTCTRL1, L"HV 1 measured current, milliamps"},
               {F::ID_TEXTCTRL3, L"HV 1 measured voltage, volts"},
               {F::ID_TEXTCTRL2, L"HV 2 measured current, milliamps"},
               {F::ID_TEXTCTRL4, L"HV 2 measured voltage, volts"}});
}

// The chart: what it shows and the latest values, as a reader asks for them.
TEST_F(PanelMsaaNames, TheChartSaysWhatItShowsAndItsLatestValues) {
  ChartFrame* chart = OpenChartAfterAReading();
  // Stops here on null, because plot() is called on the chart next.
  ASSERT_NE(chart, nullptr);
  const Heard heard = AskOleacc(chart->plot());
  EXPECT_EQ(heard.name, wxString(kChartName).ToStdWstring());
  EXPECT_EQ(heard.description, wxString(kChartDescription).ToStdWstring());
}

}  // namespace
}  // namespace kolvane
