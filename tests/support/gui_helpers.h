#pragma once
// Driving a frame as the toolkit would: command events for buttons and menu
// items, timer ticks, and waiting (with a bound) for a closed frame to go.
// After each, a program's frame is settled: what the event queued for the
// supplies' thread has run and what it showed is on the window.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <chrono>
#include <thread>

#include "station_frame.h"

namespace kolvane::testing {

// Settles `handler` when it is a program's frame (one still open).
inline void Settle(wxEvtHandler* handler) {
  if (auto* frame = dynamic_cast<StationFrame*>(handler)) {
    EXPECT_TRUE(frame->SettleForTesting());
  }
}

inline void ClickButton(wxWindow* frame, long id) {
  wxWindow* button = frame->FindWindow(id);
  wxCommandEvent event(wxEVT_COMMAND_BUTTON_CLICKED, static_cast<int>(id));
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
  Settle(frame);
}

// A dialog's button (wxID_OK, wxID_CANCEL) pressed, as a click would.
inline void PressDialogButton(wxWindow* dialog, int id) {
  wxWindow* button = dialog->FindWindow(id);
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

inline void ChooseMenuItem(wxFrame* frame, long id) {
  wxCommandEvent event(wxEVT_COMMAND_MENU_SELECTED, static_cast<int>(id));
  event.SetEventObject(frame);
  wxWeakRef<wxFrame> alive(frame);
  frame->GetEventHandler()->ProcessEvent(event);
  if (alive) Settle(frame);
}

// One tick of a timer, delivered as the toolkit delivers it.
inline void Tick(wxTimer& timer) {
  timer.Notify();
  Settle(timer.GetOwner());
}

// Runs the event loop until `done()` or the bound passes; true when done.
template <typename Done>
bool RunEventsUntil(Done done, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!done() && std::chrono::steady_clock::now() < end) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    wxYield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

template <typename Frame>
bool WaitUntilDestroyed(wxWeakRef<Frame>& frame) {
  return RunEventsUntil([&] { return !frame; });
}

}  // namespace kolvane::testing
