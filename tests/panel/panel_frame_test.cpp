#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/menu.h>
#include <wx/testing.h>
#include <wx/radiobut.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "frame_fixture.h"
#include "gated_files.h"
#include "gated_bus.h"
#include "menu_expectations.h"
#include "text_fit.h"
#include "usb_kolvane_supply_frame.h"
#include "viewer_stub.h"

namespace kolvane {
namespace {

using F = USBKolvaneSupplyFrame;
using testing::ChooseMenuItem;
using testing::ClickButton;
using testing::Tick;
using Call = SimulatedHidBus::Call;

class PanelFrame : public testing::FrameFixture<F> {
 protected:
  wxTextCtrl* Text(long id) { return dynamic_cast<wxTextCtrl*>(frame_->FindWindow(id)); }
};

TEST_F(PanelFrame, IdentifiersAreAllocatedInTheirOrder) {
  const long ids[] = {F::ID_TEXTCTRL1,  F::ID_STATICTEXT3, F::ID_RADIOBUTTON2, F::ID_RADIOBUTTON1,
                      F::ID_BUTTON1,    F::ID_TEXTCTRL4,   F::ID_STATICTEXT4,  F::ID_RADIOBUTTON4,
                      F::ID_RADIOBUTTON3, F::ID_TEXTCTRL3, F::ID_STATICTEXT1,  F::ID_TEXTCTRL2,
                      F::ID_STATICTEXT2, F::ID_BUTTON4,    F::ID_TEXTCTRL5,    F::ID_STATICTEXT5,
                      F::ID_TEXTCTRL6,  F::ID_STATICTEXT6, F::ID_BUTTON3,      F::ID_PANEL1,
                      F::ID_MENU_QUIT,  F::ID_MENU_HELP,   F::ID_STATUSBAR1,   F::ID_TIMER_SETTINGS,
                      F::ID_TIMER_READ};
  for (std::size_t i = 1; i < std::size(ids); ++i) EXPECT_EQ(ids[i], ids[i - 1] + 1) << i;
  EXPECT_EQ(F::ID_MENU_FIND_DEVICES, 109);
  EXPECT_EQ(F::ID_MENU_OPEN_OUTPUT, 110);
}

TEST_F(PanelFrame, ControlsCarryTheirNamesTextsSizesAndFonts) {
  enum Font { kNone, kA, kB };
  const struct {
    long id;
    const char* name;
    const char* text;
    wxSize size;  // wxDefaultSize: the toolkit's
    Font font;
  } rows[] = {
      {F::ID_TEXTCTRL1, "ID_TEXTCTRL1", "0", {73, 33}, kA},
      {F::ID_STATICTEXT3, "ID_STATICTEXT3", "V", {38, 24}, kA},
      {F::ID_RADIOBUTTON2, "ID_RADIOBUTTON2", "Positive", wxDefaultSize, kNone},
      {F::ID_RADIOBUTTON1, "ID_RADIOBUTTON1", "Negative", wxDefaultSize, kNone},
      {F::ID_BUTTON1, "ID_BUTTON1", "Set HV", wxDefaultSize, kNone},
      {F::ID_TEXTCTRL4, "ID_TEXTCTRL4", "0", {73, 33}, kB},
      {F::ID_STATICTEXT4, "ID_STATICTEXT4", "V", wxDefaultSize, kB},
      {F::ID_RADIOBUTTON4, "ID_RADIOBUTTON4", "Positive", wxDefaultSize, kNone},
      {F::ID_RADIOBUTTON3, "ID_RADIOBUTTON3", "Negative", wxDefaultSize, kNone},
      {F::ID_TEXTCTRL3, "ID_TEXTCTRL3", "0.000", {73, 33}, kB},
      {F::ID_STATICTEXT1, "ID_STATICTEXT1", "mA", wxDefaultSize, kA},
      {F::ID_TEXTCTRL2, "ID_TEXTCTRL2", "0000", {73, 33}, kB},
      {F::ID_STATICTEXT2, "ID_STATICTEXT2", "V", wxDefaultSize, kA},
      {F::ID_BUTTON4, "ID_BUTTON4", "USB Stop", wxDefaultSize, kNone},
      {F::ID_TEXTCTRL5, "ID_TEXTCTRL5", "0.000", {73, 33}, kB},
      {F::ID_STATICTEXT5, "ID_STATICTEXT5", "mA", wxDefaultSize, kB},
      {F::ID_TEXTCTRL6, "ID_TEXTCTRL6", "0000", {62, 33}, kB},
      {F::ID_STATICTEXT6, "ID_STATICTEXT6", "V", wxDefaultSize, kB},
      {F::ID_BUTTON3, "ID_BUTTON3", "USB Go", wxDefaultSize, kNone},
  };
  const int default_points = wxNORMAL_FONT->GetPointSize();
  for (const auto& row : rows) {
    wxWindow* w = frame_->FindWindow(row.id);
    ASSERT_NE(w, nullptr) << row.name;
    EXPECT_EQ(w->GetName(), row.name);
    EXPECT_EQ(w->GetParent()->GetId(), F::ID_PANEL1) << row.name;
    if (auto* text = dynamic_cast<wxTextCtrl*>(w)) {
      EXPECT_EQ(text->GetValue(), row.text) << row.name;
      EXPECT_TRUE(text->HasFlag(wxTE_RIGHT)) << row.name;
      EXPECT_TRUE(text->IsEditable()) << row.name;
    } else {
      EXPECT_EQ(w->GetLabel(), row.text) << row.name;
    }
    if (row.size != wxDefaultSize) {  // the least size; GTK's padding may need more
      EXPECT_GE(w->GetMinSize().x, row.size.x) << row.name;
      EXPECT_GE(w->GetMinSize().y, row.size.y) << row.name;
    }
    const wxFont font = w->GetFont();
    if (row.font == kNone) {
      EXPECT_EQ(font.GetPointSize(), default_points) << row.name;
    } else {
      EXPECT_EQ(font.GetPointSize(), 16) << row.name;
      EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_NORMAL) << row.name;
      EXPECT_EQ(font.GetFaceName() == "Arial", row.font == kB) << row.name;
    }
  }
  EXPECT_EQ(frame_->GetName(), "wxID_ANY");
  EXPECT_EQ(frame_->GetTitle(), "TORAN5200");
  EXPECT_EQ(frame_->FindWindow(F::ID_PANEL1)->GetName(), "ID_PANEL1");
}

// What a user sees: each entry and display shows the widest text it can
// ever hold whole, in its own 16-point font.
TEST_F(PanelFrame, EveryReadingAndSetPointShowsWhole) {
  const struct {
    long id;
    const char* widest;
  } rows[] = {
      {F::ID_TEXTCTRL1, "3100"},   {F::ID_TEXTCTRL4, "3100"},  {F::ID_TEXTCTRL3, "65.535"},
      {F::ID_TEXTCTRL2, "65535"},  {F::ID_TEXTCTRL5, "65.535"}, {F::ID_TEXTCTRL6, "65535"},
  };
  for (const auto& row : rows) {
    const testing::TextFit fit = testing::ShowAndMeasure(Text(row.id), row.widest);
    EXPECT_TRUE(fit.Fits()) << row.widest << " in " << Text(row.id)->GetName() << ": " << fit.Describe();
  }
}

TEST_F(PanelFrame, TheLongestErrorTextShowsWhole) { ExpectTheLongestStatusTextFits(); }

TEST_F(PanelFrame, BothPositiveRadiosStartSelectedInGroupsOfTheirOwn) {
  auto radio = [&](long id) { return dynamic_cast<wxRadioButton*>(frame_->FindWindow(id)); };
  EXPECT_TRUE(radio(F::ID_RADIOBUTTON2)->GetValue());
  EXPECT_TRUE(radio(F::ID_RADIOBUTTON4)->GetValue());
  EXPECT_FALSE(radio(F::ID_RADIOBUTTON1)->GetValue());
  radio(F::ID_RADIOBUTTON1)->SetValue(true);  // channel 1 negative leaves channel 2 positive
  EXPECT_FALSE(radio(F::ID_RADIOBUTTON2)->GetValue());
  EXPECT_TRUE(radio(F::ID_RADIOBUTTON4)->GetValue());
}

TEST_F(PanelFrame, MenusListTheirItemsInOrderWithAccelerators) {
  wxMenuBar* bar = frame_->GetMenuBar();
  const size_t help = 3 + KOLVANE_HAS_NETWORK;
  ASSERT_EQ(bar->GetMenuCount(), help + 1);
  EXPECT_EQ(bar->GetMenuLabel(0), "&File");
  EXPECT_EQ(bar->GetMenuLabel(1), "&View");
  EXPECT_EQ(bar->GetMenuLabel(2), "&Protection");
  EXPECT_EQ(bar->GetMenuLabel(help), "Help");
  ExpectProtectionMenu(bar->GetMenu(2));
  if (KOLVANE_HAS_NETWORK) ExpectNetworkMenu(bar, 3);
  testing::ExpectMenuItems(bar->GetMenu(0),
                           {{F::ID_MENU_QUIT, "Quit\tAlt-F4", "Quit the application"},
                            {wxID_SEPARATOR},
                            {F::ID_MENU_OPEN_OUTPUT, "Open Output File", "Open the output file"},
                            {wxID_SEPARATOR},
                            {F::ID_MENU_FIND_DEVICES, "Find USB Devices", "Find the USB devices"},
                            {wxID_SEPARATOR},
                            {F::ID_MENU_QUIT, "E&xit\tAlt-X", "Exit the application"}});
  testing::ExpectMenuItems(bar->GetMenu(1),
                           {{F::kChartMenuId, "Chart\tCtrl+T", "Show the readings as a chart"}});
  testing::ExpectMenuItems(bar->GetMenu(help), {{F::ID_MENU_HELP, "Help\tF1", "Show the Help file"}});
}

// Each output's state beside its measured current and voltage, in the
// column that was empty there.
TEST_F(PanelFrame, EachOutputsStateShowsBesideItsReadings) {
  ExpectStateLabelBeside(0, frame_->FindWindow(F::ID_STATICTEXT2));
  ExpectStateLabelBeside(1, frame_->FindWindow(F::ID_STATICTEXT6));
  EXPECT_LT(frame_->state_label(0)->GetRect().GetRight(), frame_->FindWindow(F::ID_BUTTON4)->GetRect().GetLeft());
}

// A trip told by the station shows on that output's label and enables only
// that output's acknowledgement; its end disables it again.
TEST_F(PanelFrame, OnlyATrippedOutputCanBeAcknowledged) {
  wxMenuBar* bar = frame_->GetMenuBar();
  OutputView tripped;
  tripped.state = OutputState::kTripped;
  tripped.trip = TripRecord{WallClock::now(), 65.535, 2.0, 1.0, {}};
  OutputView ramping;
  ramping.state = OutputState::kRampingUp;
  ramping.target_volts = 1500;
  const struct {
    int channel;
    OutputView view;
    bool hv1, hv2;  // each acknowledgement enabled
  } steps[] = {
      {1, tripped, false, true}, {0, ramping, false, true}, {0, tripped, true, true},
      {1, OutputView{}, true, false}, {0, OutputView{}, false, false},
  };
  for (const auto& step : steps) {
    TellState(step.channel, step.view);
    EXPECT_EQ(frame_->state_label(step.channel)->GetLabel(), OutputStateText(step.view));
    EXPECT_EQ(bar->IsEnabled(F::kAcknowledgeMenuId[0]), step.hv1) << OutputStateText(step.view);
    EXPECT_EQ(bar->IsEnabled(F::kAcknowledgeMenuId[1]), step.hv2) << OutputStateText(step.view);
  }
}

// Protection > Protection settings... opens the dialog with what the
// station last told; Cancel leaves it so.
TEST_F(PanelFrame, TheProtectionDialogOpensWithTheProtectionTold) {
  ProtectionSettings told;
  told.output[1].limit_volts = 1234;
  told.output[1].trip_milliamps = 0.5;
  StationWindow& window = *frame_;
  window.ShowProtection(told);
  class Expect : public wxExpectModalBase<ProtectionDialog, Expect> {
   protected:
    int OnInvoked(ProtectionDialog* dialog) const override {
      EXPECT_EQ(dialog->Entry(ProtectionRow::kLimit, 1)->GetValue(), "1234");
      EXPECT_EQ(dialog->Entry(ProtectionRow::kTripCurrent, 1)->GetValue(), "0.500");
      EXPECT_EQ(dialog->Entry(ProtectionRow::kLimit, 0)->GetValue(), "3100");
      dialog->Entry(ProtectionRow::kLimit, 1)->SetValue("1000");
      return wxID_CANCEL;
    }
  };
  wxTEST_DIALOG(ChooseMenuItem(frame_, F::kProtectionMenuId), Expect());
  EXPECT_EQ(frame_->protection(), told);
}

TEST_F(PanelFrame, StartsIdleWithOneEmptyStatusFieldAndNothingSent) {
  wxStatusBar* bar = frame_->GetStatusBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetId(), F::ID_STATUSBAR1);
  EXPECT_EQ(bar->GetName(), "ID_STATUSBAR1");
  EXPECT_EQ(bar->GetFieldsCount(), 1);
  EXPECT_EQ(bar->GetStatusText(0), "");
  EXPECT_TRUE(frame_->settings_timer().IsRunning());
  EXPECT_EQ(frame_->settings_timer().GetInterval(), 500);
  EXPECT_EQ(frame_->settings_timer().GetId(), F::ID_TIMER_SETTINGS);
  EXPECT_FALSE(frame_->read_timer().IsRunning());
  EXPECT_EQ(frame_->read_timer().GetId(), F::ID_TIMER_READ);
  EXPECT_FALSE(frame_->engine().go_flag());
  EXPECT_EQ(frame_->engine().last_command(0), 'C');
  EXPECT_EQ(frame_->engine().last_command(1), 'C');
  EXPECT_EQ(supplies_->link.ChannelCount(), 2);
  Tick(frame_->settings_timer());  // files hold 'C'
  EXPECT_EQ(Sent(), "");
}

TEST_F(PanelFrame, ButtonsAndTimersReachTheirOperations) {
  Text(F::ID_TEXTCTRL1)->SetValue("1500");
  Text(F::ID_TEXTCTRL4)->SetValue("3101");
  ClickButton(frame_, F::ID_BUTTON3);  // USB Go
  EXPECT_EQ(Sent(), "0G 1G");
  EXPECT_TRUE(frame_->read_timer().IsRunning());
  EXPECT_EQ(frame_->read_timer().GetInterval(), 1000);

  bus_->ClearSent();
  ClickButton(frame_, F::ID_BUTTON1);  // Set HV
  EXPECT_EQ(Sent(), "0S 1S");
  EXPECT_EQ(Text(F::ID_TEXTCTRL4)->GetValue(), "3100");
  EXPECT_EQ(Text(F::ID_TEXTCTRL2)->GetValue(), "1500");
  EXPECT_EQ(Text(F::ID_TEXTCTRL3)->GetValue(), "1.500");
  EXPECT_EQ(Text(F::ID_TEXTCTRL6)->GetValue(), "3100");
  EXPECT_EQ(Text(F::ID_TEXTCTRL5)->GetValue(), "1.550");

  bus_->ClearSent();
  Tick(frame_->read_timer());
  EXPECT_EQ(Sent(), "0R 1R");
  EXPECT_EQ(Log(0), "1.500\t1500\t3\r\n1.500\t1500\t3\r\n");

  bus_->ClearSent();
  WriteSettings(0, "R 0000 0\r\n");
  Tick(frame_->settings_timer());
  EXPECT_EQ(Sent(), "0R 1R");

  bus_->ClearSent();
  ClickButton(frame_, F::ID_BUTTON4);  // USB Stop
  EXPECT_EQ(Sent(), "0C 1C");
  EXPECT_FALSE(frame_->read_timer().IsRunning());
  EXPECT_EQ(Text(F::ID_TEXTCTRL3)->GetValue(), "0.000");
  EXPECT_EQ(Text(F::ID_TEXTCTRL6)->GetValue(), "0000");
}

TEST_F(PanelFrame, ErrorsShowInTheStatusBar) {
  ClickButton(frame_, F::ID_BUTTON3);
  // An echo byte above 127, under the UTF-8 locale the tests run in: its
  // Latin-1 character, and no assertion (which would fail the test).
  supply_[1]->SetAnswer(SimulatedSupply::Answer::kWrongLetter);
  supply_[1]->SetWrongLetter(0xC8);
  Tick(frame_->read_timer());
  EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(0), wxString::FromUTF8("Error, command = \u00C8"));
  EXPECT_TRUE(frame_->read_timer().IsRunning());

  supply_[1]->SetAnswer(SimulatedSupply::Answer::kSilent);
  ClickButton(frame_, F::ID_BUTTON3);
  EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(0), "Error, no reply, command = G");
  // A supply that went away says so.
  bus_->Unplug(1);
  ClickButton(frame_, F::ID_BUTTON3);
  EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(0), "HV 2 supply lost");
}

// Supplies that hold every report while their gate is closed, as a supply
// whose firmware hung holds them, and files whose settings reads wait at a
// gate of their own, as a read from a share that stalls does.
class PanelFrameOnStalls : public PanelFrame {
 protected:
  std::unique_ptr<HidBus> Wrap(std::unique_ptr<SimulatedHidBus> bus) override {
    auto gated = std::make_unique<testing::GatedBus>(std::move(bus));
    gate_ = gated.get();
    return gated;
  }
  std::shared_ptr<IOFile> Files() override {
    files_ = std::make_shared<testing::GatedFiles>();
    return files_;
  }
  // Delivers a click or a tick as the toolkit would, without waiting for
  // what it queued; keeps the longest time the window's thread took.
  template <typename Deliver>
  void Timed(Deliver deliver) {
    const auto start = std::chrono::steady_clock::now();
    deliver();
    longest_ = std::max(longest_, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now() - start));
  }
  void Press(long id) {
    Timed([&] {
      wxCommandEvent click(wxEVT_COMMAND_BUTTON_CLICKED, static_cast<int>(id));
      frame_->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
    });
  }
  void TearDown() override {
    gate_->Open();  // what was left behind ends
    files_->settings_gate.Open();
    PanelFrame::TearDown();
    // ... and lets go of the supplies and the files before the next test
    // moves the data folder.
    EXPECT_TRUE(testing::RunEventsUntil([&] { return supplies_.use_count() == 1 && files_.use_count() == 1; }));
  }
  testing::GatedBus* gate_ = nullptr;
  std::shared_ptr<testing::GatedFiles> files_;
  std::chrono::milliseconds longest_{0};
};

TEST_F(PanelFrameOnStalls, AHeldSupplyHoldsNotTheWindowTicksNeverStackAndAStopGoesFirst) {
  ClickButton(frame_, F::ID_BUTTON3);  // USB Go, answered
  bus_->ClearSent();
  gate_->Close();
  Timed([&] { frame_->read_timer().Notify(); });
  ASSERT_TRUE(testing::RunEventsUntil([&] { return gate_->Waiting() == 1; })) << "the read waits at the gate";
  for (int i = 0; i < 5; ++i) Timed([&] { frame_->read_timer().Notify(); });  // one more read, not five
  Press(F::ID_BUTTON4);
  Timed([&] { frame_->settings_timer().Notify(); });
  EXPECT_LT(longest_.count(), 50) << "the window's thread waited";

  gate_->Open();
  ASSERT_TRUE(frame_->SettleForTesting());
  EXPECT_EQ(Sent(), "0R 0C 1C") << "the held read, then the Stop, ahead of the read the five ticks asked for; "
                                   "the held read sent nothing more, and the read after the Stop reads nothing";
  EXPECT_FALSE(frame_->read_timer().IsRunning());
}

// A Set waits behind a held supply while the user types into an entry: the
// number the Set used (the limit, for one over it) is shown only in an
// entry that still holds what it held at the click.
TEST_F(PanelFrameOnStalls, ASetShowsTheNumberItUsedOnlyWhereTheUserTypedNothingSince) {
  ClickButton(frame_, F::ID_BUTTON3);  // USB Go, answered
  Text(F::ID_TEXTCTRL1)->SetValue("99999");
  Text(F::ID_TEXTCTRL4)->SetValue("99999");
  gate_->Close();
  Press(F::ID_BUTTON1);  // Set HV: channel 1's 'S' waits at the gate
  ASSERT_TRUE(testing::RunEventsUntil([&] { return gate_->Waiting() == 1; }));
  Text(F::ID_TEXTCTRL4)->SetValue("1200");  // typed after the click
  gate_->Open();
  ASSERT_TRUE(frame_->SettleForTesting());
  EXPECT_EQ(Text(F::ID_TEXTCTRL1)->GetValue(), "3100")
      << "an entry the user left alone shows the number the Set used";
  EXPECT_EQ(Text(F::ID_TEXTCTRL4)->GetValue(), "1200") << "what the user typed after the click stays";
}

// A settings read that stalls holds neither the window nor the supplies:
// a read and a Stop reach both supplies meanwhile, and the reading's lines
// wait for the files' thread, then go into the logs in order.
TEST_F(PanelFrameOnStalls, AStalledSettingsReadHoldsNeitherTheWindowNorTheSupplies) {
  ClickButton(frame_, F::ID_BUTTON3);  // USB Go, answered
  bus_->ClearSent();
  files_->settings_gate.Close();
  Timed([&] { frame_->settings_timer().Notify(); });
  ASSERT_TRUE(testing::RunEventsUntil([&] { return files_->settings_gate.Waiting() == 1; }));
  Timed([&] { frame_->settings_timer().Notify(); });  // the files are read once more after it
  Timed([&] { frame_->read_timer().Notify(); });
  // The read first (a Stop asked for before it ran would go ahead of it).
  ASSERT_TRUE(testing::RunEventsUntil([&] { return bus_->sent().size() == 2; }));
  Press(F::ID_BUTTON4);  // USB Stop
  ASSERT_TRUE(testing::RunEventsUntil([&] { return !frame_->read_timer().IsRunning(); }))
      << "the Stop reached the supplies while the settings read stalled";
  EXPECT_EQ(Log(0), "") << "the line waits behind the read";
  EXPECT_LT(longest_.count(), 50) << "the window's thread waited";

  files_->settings_gate.Open();
  ASSERT_TRUE(frame_->SettleForTesting());
  EXPECT_EQ(Sent(), "0R 1R 0C 1C");
  for (int channel : {0, 1}) {
    const std::string log = Log(channel);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  }
}

// A log another program holds: its lines wait, the status bar says so once
// it is held and once it takes them again, and no error is shown.
TEST_F(PanelFrameOnStalls, LinesOfAHeldLogWaitAndGoInInOrderOnceItIsReleased) {
  ClickButton(frame_, F::ID_BUTTON3);
  files_->logs_held = true;
  for (int i = 0; i < 3; ++i) Tick(frame_->read_timer());
  EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(0), "Output_2.txt is held by another program; 3 readings waiting");
  EXPECT_EQ(Log(0), "");
  files_->logs_held = false;
  Tick(frame_->read_timer());
  EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(0), "Output_2.txt takes readings again; 4 appended");
  for (int channel : {0, 1}) {
    const std::string log = Log(channel);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4) << log;
  }
  EXPECT_TRUE(log_.Errors().empty());
}

// Quitting while a supply and a share both hold their threads for good: the
// window goes within the bound whatever they do.
TEST_F(PanelFrameOnStalls, QuitEndsWithinItsBoundWhateverASupplyAndAShareDo) {
  ClickButton(frame_, F::ID_BUTTON3);
  gate_->Close();
  files_->settings_gate.Close();
  Timed([&] { frame_->read_timer().Notify(); });
  Timed([&] { frame_->settings_timer().Notify(); });
  ASSERT_TRUE(testing::RunEventsUntil(
      [&] { return gate_->Waiting() == 1 && files_->settings_gate.Waiting() == 1; }));
  const auto start = std::chrono::steady_clock::now();
  wxCommandEvent quit(wxEVT_COMMAND_MENU_SELECTED, static_cast<int>(F::ID_MENU_QUIT));
  frame_->GetEventHandler()->ProcessEvent(quit);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(1500)) << "quitting waits for the supplies at most a second";
  EXPECT_GE(took, std::chrono::milliseconds(900)) << "quitting gave the Stop its second";
  ASSERT_TRUE(testing::WaitUntilDestroyed(frame_));
}

// Quitting while a read holds the supplies' thread past the bound (the
// supply takes a Stop but not that read): the Stop still reaches both
// channels, side by side, within the bound, and nothing else goes out.
TEST_F(PanelFrameOnStalls, QuitSendsTheStopToEveryChannelWithinItsBoundWhileAReadHoldsTheSupplies) {
  ClickButton(frame_, F::ID_BUTTON3);
  bus_->ClearSent();
  gate_->CloseTo(kCommandRead);
  Timed([&] { frame_->read_timer().Notify(); });
  ASSERT_TRUE(testing::RunEventsUntil([&] { return gate_->Waiting() == 1; }));
  const auto start = std::chrono::steady_clock::now();
  wxCommandEvent quit(wxEVT_COMMAND_MENU_SELECTED, static_cast<int>(F::ID_MENU_QUIT));
  frame_->GetEventHandler()->ProcessEvent(quit);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  ASSERT_TRUE(testing::WaitUntilDestroyed(frame_));
  EXPECT_EQ(Sent(), "0C 1C");
}

// A supply unplugged while reading is looked for on the settings ticks and
// taken back on its own; it hears nothing but the readings.
// The system's word that a supply went or came reaches the window with no
// reading: lost at once, found again at once, and sent nothing on the way;
// while running, the next reading is all it hears.
TEST_F(PanelFrame, ASupplyThatGoesAndComesIsToldAtOnceAndOnlyRead) {
  for (const bool running : {false, true}) {
    SCOPED_TRACE(running ? "running" : "stopped");
    if (running) ClickButton(frame_, F::ID_BUTTON3);  // USB Go
    bus_->ClearSent();
    bus_->Unplug(1);
    ASSERT_TRUE(frame_->SettleForTesting());
    EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(0), "HV 2 supply lost");
    bus_->Replug(1);
    ASSERT_TRUE(frame_->SettleForTesting());
    EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(0), "HV 2 supply found again");
    EXPECT_EQ(Sent(), "");
    Tick(frame_->read_timer());
    EXPECT_EQ(Sent(), running ? "0R 1R" : "");
  }
}

// Where the system does not tell, an exchange that fails finds the supply
// lost, and the supplies present are looked through every 2 s.
class PanelFrameUnwatched : public PanelFrame {
  class Unwatched : public testing::GatedBus {
   public:
    using GatedBus::GatedBus;
    std::unique_ptr<DeviceWatch> Watch(DeviceChangeListener) override { return nullptr; }
  };
  std::unique_ptr<HidBus> Wrap(std::unique_ptr<SimulatedHidBus> bus) override {
    return std::make_unique<Unwatched>(std::move(bus));
  }
};

TEST_F(PanelFrameUnwatched, ALostSupplyIsFoundAgainOnItsOwnAndOnlyRead) {
  ClickButton(frame_, F::ID_BUTTON3);  // USB Go
  bus_->Unplug(1);
  Tick(frame_->read_timer());
  EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(0), "HV 2 supply lost");
  bus_->Replug(1);
  bus_->ClearSent();
  for (int i = 0; i < 3; ++i) Tick(frame_->settings_timer());
  EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(0), "HV 2 supply lost") << "looked before 2 s";
  Tick(frame_->settings_timer());
  EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(0), "HV 2 supply found again");
  Tick(frame_->read_timer());
  EXPECT_EQ(Sent(), "0R 1R");
}

// View > Chart: the readings taken before it opened and after, drawn when
// a reading comes and not otherwise; the latest values beside it; the
// readings saved as CSV and the chart as PNG, off the window's thread.
TEST_F(PanelFrame, TheChartShowsTheReadingsAndSavesThem) {
  frame_->settings_timer().Stop();
  WriteSettings(0, "G 0000 0\r\n");
  Tick(frame_->settings_timer());
  Tick(frame_->read_timer());
  frame_->read_timer().Stop();  // started by the Go: readings come only from the ticks given here
  ChooseMenuItem(frame_, F::kChartMenuId);
  ChartFrame* chart = frame_->chart();
  ASSERT_NE(chart, nullptr);
  EXPECT_TRUE(chart->IsShown());
  EXPECT_EQ(chart->latest()->GetLabel(), "HV 1: 0.000 mA, 0 V\nHV 2: 0.000 mA, 0 V");
  // Under wine the test's chart window is never sent a paint (its main
  // window is not shown); the program's own is drawn (see the screenshot).
#ifndef __WXMSW__
  ASSERT_TRUE(testing::RunEventsUntil([&] { return chart->plot()->paints() > 0; }));
  // The window settles (GTK may draw it again as it is mapped); then more
  // than a read period passes with nothing new, and nothing is drawn.
  testing::RunEventsUntil([] { return false; }, std::chrono::milliseconds(500));
  const int painted = chart->plot()->paints();
  testing::RunEventsUntil([] { return false; }, std::chrono::milliseconds(1200));
  EXPECT_EQ(chart->plot()->paints(), painted) << "drawn with nothing new";
#endif

  WriteSettings(0, "S 1500 1\r\n");
  Tick(frame_->settings_timer());
  EXPECT_EQ(chart->latest()->GetLabel(), "HV 1: 1.500 mA, 1500 V\nHV 2: 0.000 mA, 0 V");
  EXPECT_NE(chart->Description().Find("Latest: HV 1: 1.500 mA, 1500 V; HV 2: 0.000 mA, 0 V."), wxNOT_FOUND)
      << chart->Description();
#ifndef __WXMSW__
  EXPECT_TRUE(testing::RunEventsUntil([&] { return chart->plot()->paints() > painted; })) << "not drawn for a reading";
#endif

  const std::string csv_path = folder_ / "run.csv";
  const std::string png_path = folder_ / "run.png";
  chart->SaveReadings(wxString::FromUTF8(csv_path));
  chart->SaveChart(wxString::FromUTF8(png_path));
  ASSERT_TRUE(frame_->SettleForTesting());
  EXPECT_EQ(frame_->GetStatusBar()->GetStatusText(0), "Saved " + wxString::FromUTF8(png_path));
  const std::string csv = testing::TempFolder::Read(csv_path);
  EXPECT_EQ(csv.rfind("time,channel,current_mA,voltage_V,status\r\n", 0), 0u) << csv;
  EXPECT_NE(csv.find(",1,1.500,1500,"), std::string::npos) << csv;
  EXPECT_EQ(static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')),
            1 + frame_->history().Channel(0).size() + frame_->history().Channel(1).size());
#if wxUSE_LIBPNG
  // Read back by libpng, which checks every checksum.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxImage png;
  ASSERT_TRUE(png.LoadFile(wxString::FromUTF8(png_path), wxBITMAP_TYPE_PNG));
  EXPECT_EQ(png.GetSize(), chart->plot()->GetClientSize());
#else
  EXPECT_EQ(testing::TempFolder::Read(png_path).rfind("\x89PNG\r\n\x1a\n", 0), 0u);
#endif

  chart->Close();
  EXPECT_TRUE(testing::RunEventsUntil([&] { return frame_->chart() == nullptr; }));
}

// The chart's saves take on the window's thread only a copy of the readings
// and the chart's pixels: the CSV's lines (each asks for its time's offset
// from UTC) and the PNG's bytes are made when the save function calls for
// them, here on another thread, from what was there at the click.
TEST_F(PanelFrame, TheChartsFilesAreMadeOffTheWindowsThreadFromWhatWasThereAtTheClick) {
  ReadingHistory history;
  const WallClock::time_point taken = WallClock::from_time_t(1797435601);  // 2026-12-16 15:40:01 UTC
  history.Add(0, {taken, 1500, 1500, 3});
  std::vector<ChartFrame::MakeBytes> asked;
  std::atomic<int> lines{0};
  std::atomic<int> lines_on_window_thread{0};
  const std::thread::id window_thread = std::this_thread::get_id();
  wxWeakRef<ChartFrame> chart = new ChartFrame(
      frame_, "Chart", history, [&](const wxString&, ChartFrame::MakeBytes make) { asked.push_back(std::move(make)); },
      [&](std::time_t) {
        ++lines;
        if (std::this_thread::get_id() == window_thread) ++lines_on_window_thread;
        return 0L;
      });
  chart->Show();
  chart->SaveReadings("readings.csv");
  chart->SaveChart("chart.png");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(lines, 0) << "a line made on the window's thread";
  history.Add(0, {taken + std::chrono::seconds(1), 750, 750, 3});  // after the click
  std::string csv;
  std::string png;
  std::thread([&] {
    csv = asked[0]();
    png = asked[1]();
  }).join();
  EXPECT_EQ(lines_on_window_thread, 0);
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(csv, "time,channel,current_mA,voltage_V,status\r\n2026-12-16T15:40:01.000+00:00,1,1.500,1500,3\r\n");
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  const auto big32 = [&png](std::size_t at) {
    return static_cast<int>(static_cast<unsigned char>(png[at]) << 24 | static_cast<unsigned char>(png[at + 1]) << 16 |
                            static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3]));
  };
  EXPECT_EQ(wxSize(big32(16), big32(20)), chart->plot()->GetClientSize()) << "IHDR's width and height";
  chart->Destroy();
  EXPECT_TRUE(testing::WaitUntilDestroyed(chart));
}

TEST_F(PanelFrame, FindUsbDevicesLooksAgainAndResetsTheLastLetters) {
  WriteSettings(0, "G 0000 0\r\n");
  Tick(frame_->settings_timer());
  EXPECT_EQ(frame_->engine().last_command(0), 'G');
  const int opened = bus_->CallCount(Call::kOpen);
  ChooseMenuItem(frame_, F::ID_MENU_FIND_DEVICES);
  EXPECT_EQ(bus_->CallCount(Call::kOpen), opened + 2);
  EXPECT_EQ(frame_->engine().last_command(0), 'C');
  EXPECT_TRUE(frame_->engine().go_flag());
  bus_->ClearSent();
  Tick(frame_->settings_timer());
  EXPECT_EQ(Sent(), "0G 1G");  // the standing 'G' is performed again
}

TEST_F(PanelFrame, HelpOpensTheHelpFileAsOneArgument) {
  ChooseMenuItem(frame_, F::ID_MENU_HELP);
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0], (std::vector<wxString>{kHelpViewerProgram, HelpFile()}));
}

// The dialog is made on the first Open Output File, not at start, and the
// same one serves every later use, so it remembers the folder chosen last.
TEST_F(PanelFrame, OpenOutputFileStartsTheViewerOnlyOnOk) {
  EXPECT_EQ(frame_->output_dialog(), nullptr);
  const wxString chosen = wxString::FromUTF8(folder_ / "Output/a new name.txt");
  wxTEST_DIALOG(ChooseMenuItem(frame_, F::ID_MENU_OPEN_OUTPUT),
                wxExpectModal<wxFileDialog>(chosen, wxID_CANCEL));
  EXPECT_TRUE(started_.empty());
  wxFileDialog* dialog = frame_->output_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetDirectory(), wxString::FromUTF8(folder_ / "Output"));
  EXPECT_EQ(dialog->GetMessage(), "Open Output File");
#ifdef __WXMSW__
  EXPECT_EQ(dialog->GetWildcard(), "All files (*.*)|*.*");  // wxMSW names a bare pattern
#else
  EXPECT_EQ(dialog->GetWildcard(), "*.*");
#endif
  EXPECT_EQ(dialog->GetName(), "wxFileDialog");
  EXPECT_TRUE(dialog->HasFlag(wxFD_OPEN));
  EXPECT_FALSE(dialog->HasFlag(wxFD_FILE_MUST_EXIST));

  wxTEST_DIALOG(ChooseMenuItem(frame_, F::ID_MENU_OPEN_OUTPUT),
                wxExpectModal<wxFileDialog>(chosen, wxID_OK));
  EXPECT_EQ(frame_->output_dialog(), dialog);  // the same dialog, with what it remembers
  // Under the test hook GTK's dialog reports no path; what it reports is passed on.
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0], (std::vector<wxString>{kTextEditorProgram, dialog->GetPath()}));
}

// Quit, Exit and the window's close button each send every supply 'C' once
// and close each device once.
class PanelShutdown : public PanelFrame {
 protected:
  void CloseAndCheck(bool by_menu) {
    ClickButton(frame_, F::ID_BUTTON3);
    ASSERT_TRUE(frame_->read_timer().IsRunning());
    bus_->ClearSent();
    if (by_menu) {
      ChooseMenuItem(frame_, F::ID_MENU_QUIT);  // Quit and Exit carry this identifier
      ASSERT_TRUE(frame_);
      EXPECT_FALSE(frame_->settings_timer().IsRunning());
      EXPECT_FALSE(frame_->read_timer().IsRunning());
    } else {
      frame_->Close();  // as the window manager's close button does
    }
    ASSERT_TRUE(testing::WaitUntilDestroyed(frame_));
    EXPECT_EQ(Sent(), "0C 1C");
    EXPECT_EQ(bus_->CallCount(Call::kClose), 2);
    EXPECT_EQ(bus_->OpenHandleCount(), 0);
  }
};

TEST_F(PanelShutdown, QuitOrExitRunsItOnce) { CloseAndCheck(true); }

TEST_F(PanelShutdown, TheCloseButtonRunsItOnce) { CloseAndCheck(false); }

}  // namespace
}  // namespace kolvane

namespace kolvane {
namespace {

TEST(StartDetached, AProgramThatCannotStartIsReportedThroughWxsLog) {
  testing::TempFolder folder;
  const std::string not_a_program = folder / "viewer.txt";
  testing::TempFolder::Write(not_a_program, "not a program\n");
  for (const std::string& program :
       {std::string("/nonexistent/kolvane-viewer"), std::string("kolvane-no-such-viewer"), not_a_program}) {
    testing::CapturedLog log;
    EXPECT_FALSE(StartDetached({wxString::FromUTF8(program), "a file with spaces.txt"})) << program;
    ASSERT_EQ(log.Errors().size(), 1u) << program;
    EXPECT_NE(log.Errors()[0].find(program), std::string::npos) << log.Errors()[0];
  }
}

// The path reaches the program as one argument whatever it holds: spaces,
// quotes, and on Windows backslashes before a space or at the end, which the
// command line's quoting must keep as they are.
TEST(StartDetached, PassesThePathAsOneArgument) {
  const char* const paths[] = {
#ifdef _WIN32
      "C:\\KORV\\Kolvane\\Help Files\\KLVN Help.chm",
      "C:\\KORV\\Kolvane\\Output\\",
      "\\\\lab server\\share\\two  spaces\\ \\",
#else
      "/KORV/Kolvane/Help Files/KLVN Help.chm",
      "/tmp/it's \"quoted\" $HOME.txt",
#endif
  };
  for (const char* path : paths) {
    testing::TempFolder folder;
    const testing::ViewerStub viewer = testing::MakeViewerStub(folder, 0);
    testing::CapturedLog log;
    ASSERT_TRUE(StartDetached({wxString::FromUTF8(viewer.program), wxString::FromUTF8(path)}));
    ASSERT_TRUE(testing::RunEventsUntil([&] { return !testing::TempFolder::Read(viewer.record).empty(); }))
        << path;
    EXPECT_EQ(testing::TempFolder::Read(viewer.record), std::string("1|") + path + "|");
    EXPECT_TRUE(log.Errors().empty());
  }
}

// A viewer that starts but cannot show the file (xdg-open with no program
// for .chm files) ends with a failure status: the user is told, with the path.
TEST(StartDetached, AViewerThatEndsWithAFailureIsReportedWithThePath) {
  testing::TempFolder folder;
  const testing::ViewerStub viewer = testing::MakeViewerStub(folder, 3);
  testing::CapturedLog log;
  const wxString path = "Help Files/KLVN Help.chm";
  ASSERT_TRUE(StartDetached({wxString::FromUTF8(viewer.program), path}));
  ASSERT_TRUE(testing::RunEventsUntil([&] { return !log.Errors().empty(); }));
  EXPECT_EQ(log.Errors()[0], "Could not show \"" + path.utf8_string() + "\": \"" + viewer.program +
                                 "\" ended with status 3.");
}

}  // namespace
}  // namespace kolvane
