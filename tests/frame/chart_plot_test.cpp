// The chart as drawn: a span denser than the plot, filled a pixel column at
// a time, still shows a one-reading spike and a stop, and nothing breaks
// the line elsewhere. Read back from the bitmap's pixels.
#include "chart_plot.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <algorithm>
#include <vector>

#include "gui_helpers.h"

namespace kolvane {
namespace {

using std::chrono::seconds;

// 2026-12-16 15:40:01 UTC.
const WallClock::time_point kStart = WallClock::from_time_t(1797435601);

TEST(ChartPlotColumns, ADenseSpanShowsItsSpikeAndItsStopsAndNoOtherBreak) {
  const struct {
    const char* name;
    int stop_s;  // a stop this long halfway through, or none
    int breaks;  // runs of columns without the line, between its ends
  } cases[] = {
      {"one run (one outline)", 0, 0},
      {"a stop of five minutes (two outlines)", 300, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReadingHistory history;
    const int count = 3000;  // at one a second, five times the plot's columns
    for (int k = 0; k < count; ++k) {
      const WallClock::time_point t = kStart + seconds(k) + (k >= count / 2 ? seconds(c.stop_s) : seconds(0));
      history.Add(0, {t, 1000, static_cast<std::uint16_t>(k == count / 3 ? 2000 : 1000 + k % 3), 1});
    }
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "chart");
    ChartPlot* plot = new ChartPlot(frame, wxID_ANY, history);
    plot->SetSpan(ChartSpan::kAll);
    const wxSize size(640, 420);
    wxBitmap bitmap(size);
    {
      wxMemoryDC dc(bitmap);
      plot->Draw(dc, size, history.Latest(0)->time);
    }
    frame->Destroy();
    const wxImage image = bitmap.ConvertToImage();
    // Pixels of the channel's colour in each column, below the legend.
    const wxColour colour = ChannelColour(0);
    std::vector<int> coloured(size.x, 0);
    for (int x = 0; x < size.x; ++x) {
      for (int y = 30; y < size.y; ++y) {
        if (image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
            image.GetBlue(x, y) == colour.Blue()) {
          ++coloured[x];
        }
      }
    }
    const auto first = std::find_if(coloured.begin(), coloured.end(), [](int n) { return n > 0; });
    const auto last = std::find_if(coloured.rbegin(), coloured.rend(), [](int n) { return n > 0; }).base();
    ASSERT_LT(first, last) << "no line drawn";
    EXPECT_GT(last - first, 500) << "the line spans the plot";
    int breaks = 0;
    for (auto it = first + 1; it < last; ++it) {
      if (*it == 0 && *(it - 1) > 0) ++breaks;
    }
    EXPECT_EQ(breaks, c.breaks);
    // A flat line is a few pixels tall in each plot; the spike's column
    // reaches a quarter of the voltage plot higher.
    std::vector<int> sorted(first, last);
    std::sort(sorted.begin(), sorted.end());
    const int typical = sorted[sorted.size() / 2];
    EXPECT_LE(typical, 8);
    EXPECT_GT(*std::max_element(first, last), typical + 30) << "the spike";
  }
  testing::RunEventsUntil([] { return false; }, std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace kolvane
