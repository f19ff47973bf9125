/*
 * Shows the state label of one output in a real frame, hands it states built here, and reads back
 * its words, spoken name, colour, font and size. The expected words come from the text functions
 * of output_state_text.h, so apart from the starting "Off" these tests check that the label
 * follows them, not how they are worded.
 */
#include "output_state_label.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "accessible_name.h"
#include "gui_helpers.h"
#include "output_state_text.h"

namespace kolvane {
namespace {

// A trip record is added for kTripped alone; the other states leave view.trip as OutputView makes
// it.
OutputView View(OutputState state, int target_volts = 0) {
  OutputView view;
  view.state = state;
  view.target_volts = target_volts;
  if (state == OutputState::kTripped) {
    view.trip = TripRecord{WallClock::now(), 2.345, 2.0, 1.0, {}};
  }
  return view;
}

class OutputStateLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new wxFrame(nullptr, wxID_ANY, "labels");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    label_ = new OutputStateLabel(frame_, 1);
    sizer->Add(label_, 0, wxALL, 5);
    frame_->SetSizerAndFit(sizer);
    frame_->Show();
  }
  void TearDown() override {
    // Destroy only marks the frame for deletion, which happens in the event loop; the condition is
    // never true, so events run for the full 50 ms.
    frame_->Destroy();
    testing::RunEventsUntil([] { return false; }, std::chrono::milliseconds(50));
  }
  wxFrame* frame_ = nullptr;
  OutputStateLabel* label_ = nullptr;
};

// Each state: its words, red and bold only when tripped, and the name a
// screen reader speaks; the label keeps its size through all of them.
TEST_F(OutputStateLabelTest, ShowsEachStateInItsWordsColourAndName) {
  const wxSize size = label_->GetSize();
  const wxColour normal = label_->GetForegroundColour();
  EXPECT_EQ(label_->GetLabel(), "Off");
  EXPECT_EQ(testing::AccessibleName(label_), "HV 2: Off");
  // Off comes last, after the trip, so the label must also lose the red and the bold again.
  const OutputView views[] = {View(OutputState::kRampingUp, -1500), View(OutputState::kOn),
                              View(OutputState::kRampingDown), View(OutputState::kTripped),
                              View(OutputState::kOff)};
  for (const OutputView& view : views) {
    label_->ShowState(view);
    SCOPED_TRACE(OutputStateText(view).utf8_string());
    const bool tripped = view.state == OutputState::kTripped;
    EXPECT_EQ(label_->GetLabel(), OutputStateText(view));
    EXPECT_EQ(testing::AccessibleName(label_), OutputStateName(1, view));
    EXPECT_EQ(label_->GetForegroundColour() == normal, !tripped);
    if (tripped) {
      // Grey cannot pass: with red and green both 128, red would have to exceed 2 * 128 + 64 =
      // 320.
      EXPECT_GT(label_->GetForegroundColour().Red(), 2 * label_->GetForegroundColour().Green() + 64) << "not red";
    }
    EXPECT_EQ(label_->GetFont().GetWeight() == wxFONTWEIGHT_BOLD, tripped);
    // The sizer would resize the label if its best size had changed, so the layout is run before
    // the sizes are compared.
    frame_->Layout();
    EXPECT_EQ(label_->GetSize(), size) << "the label moved the window's controls";
  }
}

// The widest words, in the bold face of a trip, show whole.
TEST_F(OutputStateLabelTest, TheWidestStateShowsWhole) {
  OutputView widest;
  widest.state = OutputState::kTripped;
  widest.trip = TripRecord{WallClock::now(), 65.535, 65.535, 0, {}};
  label_->ShowState(widest);
  wxClientDC dc(label_);
  dc.SetFont(label_->GetFont());
  for (const wxString& text : {WidestOutputStateText(), label_->GetLabel()}) {
    EXPECT_GE(label_->GetClientSize().x, dc.GetTextExtent(text).x) << text;
    EXPECT_GE(label_->GetClientSize().y, dc.GetTextExtent(text).y) << text;
  }
}

}  // namespace
}  // namespace kolvane
