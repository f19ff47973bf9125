#pragma once
// The chart itself: current (mA) above voltage (V), against time, both
// channels in their own colours with a legend, each run of readings drawn
// on its own so that a time without readings shows as a gap. Drawn with
// wxDC into the window, or into a bitmap for a PNG; only when the window
// asks (a reading came, the span changed, the window was resized).
#include <wx/dc.h>
#include <wx/window.h>

#include "reading_history.h"
#include "label_bitmaps.h"

namespace kolvane {

class ChartPlot : public wxWindow {
 public:
  ChartPlot(wxWindow* parent, wxWindowID id, const ReadingHistory& history);

  void SetSpan(ChartSpan span);
  ChartSpan span() const { return span_; }
  // How many times the window was painted, for tests and the bench.
  int paints() const { return paints_; }

  // Draws the chart as of `now` into `dc`, `size` pixels.
  void Draw(wxDC& dc, const wxSize& size, WallClock::time_point now) const;

 private:
  void OnPaint(wxPaintEvent& event);

  const ReadingHistory& history_;
  ChartSpan span_ = ChartSpan::kTenMinutes;
  int paints_ = 0;
  mutable LabelBitmaps labels_;  // the same labels at every paint
};

// The colour of channel `channel`'s line (0 is "HV 1").
wxColour ChannelColour(int channel);

}  // namespace kolvane
