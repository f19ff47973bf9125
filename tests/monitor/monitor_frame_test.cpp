/*
 * Drives the monitor window through its menu items and timers, then compares the control texts,
 * the log lines and the commands sent to the simulated supplies with the expected ones. Expected
 * commands read as channel then letter, so "0G 1G" is a G to both outputs. A freshly built window
 * has its settings timer running and its read timer stopped; a device search that finds supplies,
 * or a G read from a settings file, starts the reading. Tests that check a later step clear the
 * sent commands first, because the record accumulates.
 */
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/testing.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "frame_fixture.h"
#include "menu_expectations.h"
#include "text_fit.h"
#include "kolvane_excel_frame.h"

namespace kolvane {
namespace {

using F = KolvaneExcelFrame;
using testing::ChooseMenuItem;
using testing::Tick;

class MonitorFrame : public testing::FrameFixture<F> {
 protected:
  // The cast result is used unchecked, so the id must belong to an existing wxTextCtrl; a label's
  // id would crash the test instead of failing it.
  wxString Value(long id) { return dynamic_cast<wxTextCtrl*>(frame_->FindWindow(id))->GetValue(); }
};

TEST_F(MonitorFrame, IdentifiersAreAllocatedInTheirOrder) {
  // Listed in order of allocation, which is 1, 3, 2, 4 for the displays and not numerical order.
  // An id inserted between two of these breaks the run.
  const long ids[] = {F::ID_TEXTCTRL1, F::ID_STATICTEXT1, F::ID_TEXTCTRL3,     F::ID_STATICTEXT3,
                      F::ID_TEXTCTRL2, F::ID_STATICTEXT2, F::ID_TEXTCTRL4,     F::ID_STATICTEXT4,
                      F::ID_PANEL1,    F::ID_STATUSBAR1,  F::ID_TIMER_SETTINGS, F::ID_TIMER_READ};
  // Starts at 1 because each id is compared with the one before it; the first value itself is left
  // free.
  for (std::size_t i = 1; i < std::size(ids); ++i) EXPECT_EQ(ids[i], ids[i - 1] + 1) << i;
  // The menu ids, unlike the ones above, are pinned to exact numbers.
  EXPECT_EQ(F::ID_MENU_FIND_DEVICES, 109);
  EXPECT_EQ(F::ID_MENU_OPEN_OUTPUT, 110);
  EXPECT_EQ(F::ID_MENU_EXIT, 111);
  EXPECT_EQ(F::ID_MENU_HELP, 112);
}

TEST_F(MonitorFrame, OneColumnOfTwoBoxesOfDisplaysWithTheDefaultFont) {
  // Fields and their unit labels share one table: text is the start value of a field or the
  // caption of a label, and the type of the control found decides which check applies.
  const struct {
    long id;
    const char* name;
    const char* text;
  } rows[] = {
      {F::ID_TEXTCTRL1, "ID_TEXTCTRL1", "0.000"}, {F::ID_STATICTEXT1, "ID_STATICTEXT1", "mA"},
      {F::ID_TEXTCTRL3, "ID_TEXTCTRL3", "0000"},  {F::ID_STATICTEXT3, "ID_STATICTEXT3", "V"},
      {F::ID_TEXTCTRL2, "ID_TEXTCTRL2", "0.000"}, {F::ID_STATICTEXT2, "ID_STATICTEXT2", "mA"},
      {F::ID_TEXTCTRL4, "ID_TEXTCTRL4", "0000"},  {F::ID_STATICTEXT4, "ID_STATICTEXT4", "V"},
  };
  for (const auto& row : rows) {
    wxWindow* w = frame_->FindWindow(row.id);
    // Stops the test here, since the checks below dereference the window.
    ASSERT_NE(w, nullptr) << row.name;
    EXPECT_EQ(w->GetName(), row.name);
    EXPECT_EQ(w->GetParent()->GetId(), F::ID_PANEL1);
    EXPECT_EQ(w->GetFont().GetPointSize(), wxNORMAL_FONT->GetPointSize()) << row.name;
    if (auto* text = dynamic_cast<wxTextCtrl*>(w)) {
      EXPECT_EQ(text->GetValue(), row.text);
      // The least size; GTK's padding needs more for the widest reading.
      EXPECT_GE(text->GetMinSize().x, 42) << row.name;
      EXPECT_GE(text->GetMinSize().y, 21) << row.name;
      // The second character tells the two kinds of field apart: "0.000" has a point there and is
      // measured with "65.535", "0000" has none and is measured with "65535". Both are the widest
      // a 16-bit count can read.
      const testing::TextFit fit =
          testing::ShowAndMeasure(text, row.text[1] == '.' ? "65.535" : "65535");
      EXPECT_TRUE(fit.Fits()) << row.name << ": " << fit.Describe();
      EXPECT_TRUE(text->HasFlag(wxTE_RIGHT));
    } else {
      EXPECT_EQ(w->GetLabel(), row.text);
    }
  }
  // "Measured HV 1" above "Measured HV 2".
  EXPECT_LT(frame_->FindWindow(F::ID_TEXTCTRL1)->GetPosition().y,
            frame_->FindWindow(F::ID_TEXTCTRL2)->GetPosition().y);
  // Equal x together with the smaller y above is what makes it one column.
  EXPECT_EQ(frame_->FindWindow(F::ID_TEXTCTRL1)->GetPosition().x,
            frame_->FindWindow(F::ID_TEXTCTRL2)->GetPosition().x);
  EXPECT_EQ(frame_->GetName(), "id");
  EXPECT_EQ(frame_->GetTitle(), "TORAN5200");
  EXPECT_EQ(frame_->GetStatusBar()->GetId(), F::ID_STATUSBAR1);
  EXPECT_EQ(frame_->GetStatusBar()->GetFieldsCount(), 1);
}

// Each output's state in its "Measured HV n" box, after the volts.
TEST_F(MonitorFrame, EachOutputsStateShowsInItsMeasuredBox) {
  ExpectStateLabelBeside(0, frame_->FindWindow(F::ID_STATICTEXT3));
  ExpectStateLabelBeside(1, frame_->FindWindow(F::ID_STATICTEXT4));
}

// The window is narrower than its longest error text: it is widened so the
// status bar shows all of it.
TEST_F(MonitorFrame, TheLongestErrorTextShowsWhole) { ExpectTheLongestStatusTextFits(); }

TEST_F(MonitorFrame, MenusStartWithOpenOutputFileAndHaveNoQuit) {
  wxMenuBar* bar = frame_->GetMenuBar();
  // Help comes last, so its index moves with the build: 3 without the network menu, 4 with it. The
  // menu count is then 4 or 5.
  const size_t help = 3 + KOLVANE_HAS_NETWORK;
  // Must hold before the menus are fetched by index below.
  ASSERT_EQ(bar->GetMenuCount(), help + 1);
  EXPECT_EQ(bar->GetMenuLabel(0), "&File");
  EXPECT_EQ(bar->GetMenuLabel(1), "&View");
  EXPECT_EQ(bar->GetMenuLabel(2), "&Protection");
  EXPECT_EQ(bar->GetMenuLabel(help), "Help");
  ExpectProtectionMenu(bar->GetMenu(2));
  if (KOLVANE_HAS_NETWORK) ExpectNetworkMenu(bar, 3);
  testing::ExpectMenuItems(bar->GetMenu(0),
                           {{F::ID_MENU_OPEN_OUTPUT, "Open Output File", "Open the output files"},
                            {wxID_SEPARATOR},
                            {F::ID_MENU_FIND_DEVICES, "Find USB Devices", "Find the USB devices"},
                            {wxID_SEPARATOR},
                            {F::ID_MENU_EXIT, "E&xit\tAlt-X", "Exit the application"}});
  testing::ExpectMenuItems(bar->GetMenu(1),
                           {{F::kChartMenuId, "Chart\tCtrl+T", "Show the readings as a chart"}});
  testing::ExpectMenuItems(bar->GetMenu(help), {{F::ID_MENU_HELP, "Help\tF1", "Open the help file"}});
  // The hook answers the modal file dialog with Cancel; without it the menu item would wait for a
  // user. The dialog object is still there afterwards, so its message and file name can be read.
  wxTEST_DIALOG(ChooseMenuItem(frame_, F::ID_MENU_OPEN_OUTPUT),
                wxExpectModal<wxFileDialog>(wxString(), wxID_CANCEL));
  ASSERT_NE(frame_->output_dialog(), nullptr);
  EXPECT_EQ(frame_->output_dialog()->GetMessage(), "Select output file");
  EXPECT_EQ(frame_->output_dialog()->GetFilename(), "");
}

TEST_F(MonitorFrame, StartsWithNothingSentAndTheReadTimerStopped) {
  EXPECT_TRUE(frame_->settings_timer().IsRunning());
  EXPECT_FALSE(frame_->read_timer().IsRunning());
  EXPECT_FALSE(frame_->engine().go_flag());
  Tick(frame_->settings_timer());  // both files hold 'C'
  // A tick that reads 'C' at the start sends no command, not even a C.
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(Value(F::ID_TEXTCTRL1), "0.000");
}

TEST_F(MonitorFrame, FindUsbDevicesFindsThemAndStartsThem) {
  ChooseMenuItem(frame_, F::ID_MENU_FIND_DEVICES);
  EXPECT_EQ(Sent(), "0G 1G");
  EXPECT_TRUE(frame_->read_timer().IsRunning());
  Tick(frame_->read_timer());
  // The log gets a tab-separated line ended by CR LF, and the display changes from its start text
  // "0000" to "0".
  EXPECT_EQ(Log(0), "0.000\t0\t3\r\n");
  EXPECT_EQ(Log(1), "0.000\t0\t3\r\n");
  EXPECT_EQ(Value(F::ID_TEXTCTRL4), "0");

  // Without this the next check would also see the commands of the first search.
  bus_->ClearSent();
  ChooseMenuItem(frame_, F::ID_MENU_FIND_DEVICES);  // again, while reading
  EXPECT_EQ(Sent(), "0G 1G");
  EXPECT_TRUE(frame_->engine().go_flag());
  // The G commands sent by the menu do not show up here: the last command still reads 'C' while
  // the go flag is set.
  EXPECT_EQ(frame_->engine().last_command(0), 'C');
}

// The go flag alone does not mean that readings are running: with no channel found it is set, yet
// the read timer stays stopped.
TEST_F(MonitorFrame, FindUsbDevicesWithNoSupplySetsTheGoFlagAndSendsNothing) {
  bus_->Unplug(0);
  bus_->Unplug(1);
  ChooseMenuItem(frame_, F::ID_MENU_FIND_DEVICES);
  EXPECT_EQ(supplies_->link.ChannelCount(), 0);
  EXPECT_TRUE(frame_->engine().go_flag());
  EXPECT_FALSE(frame_->read_timer().IsRunning());
  EXPECT_EQ(Sent(), "");
}

TEST_F(MonitorFrame, AGoInASettingsFileAtStartActsOnTheFirstTick) {
  // Just the first output's file gets a G, yet both outputs are started. It is written before the
  // first tick, so no device search from the menu is involved.
  WriteSettings(0, "G 0000 0\r\n");
  Tick(frame_->settings_timer());
  EXPECT_EQ(Sent(), "0G 1G");
  EXPECT_TRUE(frame_->read_timer().IsRunning());
}

TEST_F(MonitorFrame, HelpBoundTwiceRunsOnce) {
  ChooseMenuItem(frame_, F::ID_MENU_HELP);
  // A second run of the handler would make this 2. The check also guards the index below; element
  // 1 of the started command is the help file.
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0][1], HelpFile());
}

TEST_F(MonitorFrame, ExitBoundTwiceRunsTheShutdownOnceAndClosesOnce) {
  int close_requests = 0;
  // Counts the close events and passes them on. Without Skip the event would end here, the frame's
  // own handling would not run and the window would never be destroyed.
  frame_->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& e) {
    ++close_requests;
    e.Skip();
  });
  ChooseMenuItem(frame_, F::ID_MENU_FIND_DEVICES);  // closes the first discovery's devices
  bus_->ClearSent();
  // Taken after the search, so the two closes expected below are the shutdown's own, one for each
  // supply.
  const int closed = bus_->CallCount(SimulatedHidBus::Call::kClose);
  ChooseMenuItem(frame_, F::ID_MENU_EXIT);
  // Destruction happens later, in the event loop. The frame must not be touched after this, so the
  // remaining checks use the bus and the local counter.
  ASSERT_TRUE(testing::WaitUntilDestroyed(frame_));
  EXPECT_EQ(close_requests, 1);
  EXPECT_EQ(Sent(), "0C 1C");
  EXPECT_EQ(bus_->CallCount(SimulatedHidBus::Call::kClose), closed + 2);
  EXPECT_EQ(bus_->OpenHandleCount(), 0);
}

TEST_F(MonitorFrame, ClosingTheWindowRunsTheShutdownOnce) {
  ChooseMenuItem(frame_, F::ID_MENU_FIND_DEVICES);  // closes the first discovery's handles
  bus_->ClearSent();
  const int closed = bus_->CallCount(SimulatedHidBus::Call::kClose);
  // Takes the path of the window's close button instead of the Exit item, and must end with the
  // same commands and the same two closed handles.
  frame_->Close();
  ASSERT_TRUE(testing::WaitUntilDestroyed(frame_));
  EXPECT_EQ(Sent(), "0C 1C");
  EXPECT_EQ(bus_->CallCount(SimulatedHidBus::Call::kClose), closed + 2);
  EXPECT_EQ(bus_->OpenHandleCount(), 0);
}

}  // namespace
}  // namespace kolvane
