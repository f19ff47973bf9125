#include "chart_plot.h"

#include <wx/dcbuffer.h>
#include <wx/datetime.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "chart_columns.h"
#include "value_scale.h"

namespace kolvane {
namespace {

// A time step between labels, in seconds, for about `wanted` labels.
long TimeStep(double span_seconds, int wanted) {
  static const long kSteps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
  for (const long step : kSteps) {
    if (span_seconds / step <= wanted) return step;
  }
  return 86400 * static_cast<long>(std::ceil(span_seconds / 86400 / wanted));
}

double Seconds(WallClock::duration d) { return std::chrono::duration<double>(d).count(); }

// The grey lines of one plot, level or upright, each filled as a rectangle
// one pixel wide: a device context fills whole pixels far faster than it
// strokes a smoothed line.
class GridLines {
 public:
  // From its left or top end to its right or bottom end.
  void Add(wxPoint from, wxPoint to) { rectangles_.emplace_back(from, to); }
  void Draw(wxDC& dc) const {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(220, 220, 220)));
    for (const wxRect& r : rectangles_) dc.DrawRectangle(r.x, r.y, r.width, r.height);
  }

 private:
  std::vector<wxRect> rectangles_;
};

struct Quantity {
  wxString title;
  double resolution;  // what a supply reports, in the title's unit
  double (*value)(const Reading&);
  double (*least)(const ReadingExtremes&);
  double (*greatest)(const ReadingExtremes&);
};

const Quantity kQuantities[] = {
    {"Current (mA)", 0.001, [](const Reading& r) { return r.CurrentMilliamps(); },
     [](const ReadingExtremes& e) { return e.least_current / 1000.0; },
     [](const ReadingExtremes& e) { return e.greatest_current / 1000.0; }},
    {"Voltage (V)", 1.0, [](const Reading& r) { return static_cast<double>(r.voltage); },
     [](const ReadingExtremes& e) { return static_cast<double>(e.least_voltage); },
     [](const ReadingExtremes& e) { return static_cast<double>(e.greatest_voltage); }},
};

// A channel's line drawn a pixel column at a time: each column from its
// greatest value to its least, reaching to the last value of the column
// before it so that the line does not break, a pixel beyond them all round
// so that it is as thick as the 2-pixel line of a sparse span. Each run is
// one outline (along the columns' tops, back along their bottoms), and all
// runs of the line are filled in one call: filling a few outlines costs a
// fraction of stroking the same points, or of filling a rectangle a column.
class ColumnLine {
 public:
  // Pixel columns [x_from, x_to) of the current run reach from row `top`
  // to row `bottom` (exclusive) at least.
  void Add(int x_from, int x_to, int top, int bottom) {
    if (tops_.empty()) x0_ = x_from;
    const std::size_t end = static_cast<std::size_t>(x_to - x0_);
    if (tops_.size() < end) {
      tops_.resize(end, top);
      bottoms_.resize(end, bottom);
    }
    for (std::size_t p = static_cast<std::size_t>(x_from - x0_); p < end; ++p) {
      tops_[p] = std::min(tops_[p], top);
      bottoms_[p] = std::max(bottoms_[p], bottom);
    }
  }
  // The current run's outline: a step wherever a column's top or bottom
  // differs from its neighbour's.
  void EndRun() {
    if (tops_.empty()) return;
    const std::size_t start = points_.size();
    const int n = static_cast<int>(tops_.size());
    points_.emplace_back(x0_, tops_[0]);
    for (int p = 1; p < n; ++p) {
      if (tops_[p] == tops_[p - 1]) continue;
      points_.emplace_back(x0_ + p, tops_[p - 1]);
      points_.emplace_back(x0_ + p, tops_[p]);
    }
    points_.emplace_back(x0_ + n, tops_[n - 1]);
    points_.emplace_back(x0_ + n, bottoms_[n - 1]);
    for (int p = n - 1; p > 0; --p) {
      if (bottoms_[p] == bottoms_[p - 1]) continue;
      points_.emplace_back(x0_ + p, bottoms_[p]);
      points_.emplace_back(x0_ + p, bottoms_[p - 1]);
    }
    points_.emplace_back(x0_, bottoms_[0]);
    counts_.push_back(static_cast<int>(points_.size() - start));
    tops_.clear();
    bottoms_.clear();
  }
  void Draw(wxDC& dc, const wxColour& colour) {
    EndRun();
    if (counts_.empty()) return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    // Winding, so that where two runs touch nothing cancels. The toolkit
    // wants at least two outlines in one call.
    if (counts_.size() == 1) {
      dc.DrawPolygon(counts_[0], points_.data(), 0, 0, wxWINDING_RULE);
    } else {
      dc.DrawPolyPolygon(static_cast<int>(counts_.size()), counts_.data(), points_.data(), 0, 0, wxWINDING_RULE);
    }
  }

 private:
  std::vector<wxPoint> points_;
  std::vector<int> counts_;
  int x0_ = 0;  // the current run's first pixel column
  std::vector<int> tops_;     // from x0_ on
  std::vector<int> bottoms_;
};

// The channel's columns as one filled line; `y_of` gives a value's pixel row.
template <typename YOf>
void DrawColumns(wxDC& dc, const ReadingHistory& history, int channel, const std::vector<ChartColumn>& columns,
                 const Quantity& quantity, const YOf& y_of) {
  ColumnLine line;
  int last_x = 0;
  int last_y = 0;  // the last value of the column before, where the line goes on from
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const ChartColumn& column = columns[k];
    const int high = y_of(quantity.greatest(column.extremes));
    const int low = y_of(quantity.least(column.extremes));
    if (column.run_start) line.EndRun();
    if (!column.run_start) {
      line.Add(last_x, column.x + 1, std::min(high, last_y) - 1, std::max(low, last_y) + 1);
    } else if (k + 1 == columns.size() || columns[k + 1].run_start) {
      line.Add(column.x - 2, column.x + 2, high - 2, low + 2);  // a run of one column: a dot, as a lone reading has
    } else {
      line.Add(column.x - 1, column.x + 1, high - 1, low + 1);
    }
    last_x = column.x;
    last_y = y_of(quantity.value(history.Channel(channel)[column.last]));
  }
  line.Draw(dc, ChannelColour(channel));
}

}  // namespace

wxColour ChannelColour(int channel) { return channel == 0 ? wxColour(0, 90, 181) : wxColour(212, 82, 0); }

ChartPlot::ChartPlot(wxWindow* parent, wxWindowID id, const ReadingHistory& history)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(640, 420), wxFULL_REPAINT_ON_RESIZE, "chart"),
      history_(history) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // Its own font and colours: without them GTK looks up the theme's at
  // every paint, which costs as much as drawing the lines.
  SetOwnFont(parent->GetFont());
  SetOwnForegroundColour(*wxBLACK);
  SetOwnBackgroundColour(*wxWHITE);
  SetMinSize(wxSize(480, 320));
  Bind(wxEVT_PAINT, &ChartPlot::OnPaint, this);
}

void ChartPlot::SetSpan(ChartSpan span) {
  span_ = span;
  Refresh();
}

void ChartPlot::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  ++paints_;
  Draw(dc, GetClientSize(), WallClock::now());
}

void ChartPlot::Draw(wxDC& dc, const wxSize& size, WallClock::time_point now) const {
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetFont(GetFont());
  dc.SetTextForeground(*wxBLACK);
  const TimeWindow window = SpanWindow(history_, span_, now);
  const double span_seconds = std::max(1.0, Seconds(window.to - window.from));
  const int line_height = labels_.LineHeight(dc);
  const int left = labels_.Extent(dc, "00000").x + 14;
  const int right = 16;
  // A plot's title stands above it, clear of its top value label, which is
  // centred on the top line; the legend shares the upper title's row.
  const int title_drop = line_height + line_height / 2 + 2;
  const int top = title_drop + 4;
  const int bottom = line_height + 12;  // the time labels
  const int gap = title_drop + line_height / 2 + 6;  // the upper plot's lowest label, the lower one's title
  const int plot_height = std::max(20, (size.y - top - bottom - gap) / 2);
  const int width = std::max(20, size.x - left - right);

  // Legend, top right: a line of each channel's colour and its name.
  int legend_x = size.x - right;
  for (int channel = 1; channel >= 0; --channel) {
    const wxString name = wxString::Format("HV %d", channel + 1);
    legend_x -= labels_.Extent(dc, name).x;
    labels_.Draw(dc, name, legend_x, 4);
    dc.SetPen(wxPen(ChannelColour(channel), 3));
    dc.DrawLine(legend_x - 26, 4 + line_height / 2, legend_x - 6, 4 + line_height / 2);
    legend_x -= 40;
  }

  // Each channel's readings within the window, and its columns where it has
  // more readings than the plot has pixel columns.
  const TimeAxis axis(window, left, width);
  ReadingHistory::Indices within[ReadingHistory::kChannels];
  std::vector<ChartColumn> columns[ReadingHistory::kChannels];
  bool by_columns[ReadingHistory::kChannels];
  for (int channel = 0; channel < ReadingHistory::kChannels; ++channel) {
    within[channel] = history_.IndicesWithin(channel, window.from, window.to);
    by_columns[channel] = within[channel].end - within[channel].begin > static_cast<std::size_t>(width);
    if (by_columns[channel]) columns[channel] = ChartColumns(history_, channel, axis);
  }

  for (int q = 0; q < 2; ++q) {
    const Quantity& quantity = kQuantities[q];
    const int plot_top = top + q * (plot_height + gap);
    double largest = 0;
    for (int channel = 0; channel < ReadingHistory::kChannels; ++channel) {
      if (within[channel].begin < within[channel].end) {
        largest = std::max(largest, quantity.greatest(history_.Extremes(channel, within[channel].begin,
                                                                        within[channel].end - 1)));
      }
    }
    const ValueScale scale = ScaleFor(largest, quantity.resolution);
    const double step = scale.step;
    const double top_value = scale.top;
    const auto y_of = [&](double v) { return plot_top + plot_height - static_cast<int>(v / top_value * plot_height); };

    labels_.Draw(dc, quantity.title, 4, plot_top - title_drop);
    GridLines grid;
    for (double v = 0; v <= top_value + step / 2; v += step) {
      const int y = y_of(v);
      grid.Add(wxPoint(left, y), wxPoint(left + width, y));
      const wxString label = q == 0 && step < 1 ? wxString::FromCDouble(v, step < 0.01 ? 3 : step < 0.1 ? 2 : 1)
                                                : wxString::Format("%.0f", v);
      labels_.Draw(dc, label, left - 6 - labels_.Extent(dc, label).x, y - line_height / 2);
    }
    // Time lines at round times of day.
    const long time_step = TimeStep(span_seconds, std::max(2, width / 110));
    const std::time_t first = WallClock::to_time_t(window.from);
    for (std::time_t t = (first / time_step + 1) * time_step; t <= WallClock::to_time_t(window.to); t += time_step) {
      const int x = axis.X(WallClock::from_time_t(t));
      grid.Add(wxPoint(x, plot_top), wxPoint(x, plot_top + plot_height));
      if (q == 1) {
        const wxString label = wxDateTime(t).Format(time_step < 60 ? "%H:%M:%S" : "%H:%M");
        // Centred under its line, but never past the window's right edge.
        const int label_width = labels_.Extent(dc, label).x;
        labels_.Draw(dc, label, std::min(x - label_width / 2, size.x - label_width - 2), plot_top + plot_height + 4);
      }
    }
    grid.Draw(dc);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(left, plot_top, width + 1, plot_height + 1);

    for (int channel = 0; channel < ReadingHistory::kChannels; ++channel) {
      if (by_columns[channel]) {
        DrawColumns(dc, history_, channel, columns[channel], quantity, y_of);
        continue;
      }
      dc.SetPen(wxPen(ChannelColour(channel), 2));
      dc.SetBrush(wxBrush(ChannelColour(channel)));
      for (const ReadingHistory::Run& run : history_.RunsWithin(channel, window.from, window.to)) {
        std::vector<wxPoint> points;
        for (std::size_t i = run.first; i <= run.last; ++i) {
          points.emplace_back(axis.X(history_.ChartTime(channel, i)), y_of(quantity.value(history_.Channel(channel)[i])));
        }
        if (points.size() == 1) {
          dc.DrawCircle(points[0], 2);
        } else {
          dc.DrawLines(static_cast<int>(points.size()), points.data());
        }
      }
    }
  }
}

}  // namespace kolvane
