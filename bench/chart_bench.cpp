// What the chart costs: a paint of ChartPlot::Draw into a 640x420 bitmap
// with a minute, ten minutes, an hour and a day of readings held (one a
// second per channel, both channels, with a few stops and spikes), at the
// 10 min span and at All; and what a reading costs the history as it
// comes (the kept extremes and run starts with it).
//
// Usage: chart_bench [benchmark flags]   (under a display: xvfb-run -a)
// With CHART_BENCH_PNG=folder in the environment, each drawing case also
// leaves its last drawing there as chart-<readings>-<span>.png, to look at.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "chart_plot.h"
#include "reading_history.h"

namespace kolvane::bench {
namespace {

using std::chrono::seconds;

// 2026-12-16 15:40:01 UTC.
const WallClock::time_point kStart = WallClock::from_time_t(1797435601);

// Reading k of a channel: one a second, a stop at each third of the way
// (a fortieth of the readings' time long, at least 10 s, so that a day's
// shows at All), a spike of current at each quarter and of voltage in the
// middle.
Reading ReadingNumber(int channel, long k, long count) {
  const seconds stop(std::max(10L, count / 40));
  WallClock::time_point t = kStart + seconds(k);
  if (k >= count / 3) t += stop;
  if (k >= 2 * count / 3) t += stop;
  std::uint16_t current = static_cast<std::uint16_t>(1400 + (k * 7919 + channel * 500) % 200);
  std::uint16_t voltage = static_cast<std::uint16_t>(1450 - channel * 600 + (k * 104729) % 100);
  if (k == count / 4 || k == 3 * count / 4) current = 3000;
  if (k == count / 2) voltage = 2500;
  return {t, current, voltage, 1};
}

// A history of `count` readings a channel, made once for each count.
const ReadingHistory& HistoryOf(long count) {
  static std::map<long, std::unique_ptr<ReadingHistory>> histories;
  std::unique_ptr<ReadingHistory>& history = histories[count];
  if (!history) {
    history = std::make_unique<ReadingHistory>();
    for (long k = 0; k < count; ++k) {
      for (int channel = 0; channel < ReadingHistory::kChannels; ++channel) {
        history->Add(channel, ReadingNumber(channel, k, count));
      }
    }
  }
  return *history;
}

// Args: readings a channel, span (0: 10 min, 1: All).
void BM_ChartDraw(benchmark::State& state) {
  const long count = state.range(0);
  const ReadingHistory& history = HistoryOf(count);
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "chart bench");
  ChartPlot* plot = new ChartPlot(frame, wxID_ANY, history);
  plot->SetSpan(state.range(1) == 0 ? ChartSpan::kTenMinutes : ChartSpan::kAll);
  const wxSize size(640, 420);
  wxBitmap bitmap(size);
  const WallClock::time_point now = history.Latest(0)->time + std::chrono::milliseconds(500);
  {
    wxMemoryDC dc(bitmap);
    for (auto _ : state) {
      plot->Draw(dc, size, now);
    }
  }
  if (const char* folder = std::getenv("CHART_BENCH_PNG")) {
    bitmap.SaveFile(wxString::Format("%s/chart-%ld-%s.png", folder, count, state.range(1) == 0 ? "10min" : "all"),
                    wxBITMAP_TYPE_PNG);
  }
  frame->Destroy();
  state.SetLabel(state.range(1) == 0 ? "span 10 min" : "span All");
}
BENCHMARK(BM_ChartDraw)
    ->ArgNames({"readings", "all"})
    ->ArgsProduct({{60, 600, 3600, 86400}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A reading into a history at its bound: each one in drops the oldest.
void BM_HistoryAddAtTheBound(benchmark::State& state) {
  ReadingHistory history;
  long k = 0;
  for (; k < static_cast<long>(kReadingsKept); ++k) history.Add(0, ReadingNumber(0, k, 1L << 40));
  for (auto _ : state) {
    history.Add(0, ReadingNumber(0, k++, 1L << 40));
  }
  benchmark::DoNotOptimize(history.Latest(0));
}
BENCHMARK(BM_HistoryAddAtTheBound);

// A day of readings into an empty history, per reading: the tree's ring
// doubling as it fills is in the cost.
void BM_HistoryFillADay(benchmark::State& state) {
  const long day = 86400;
  for (auto _ : state) {
    ReadingHistory history;
    for (long k = 0; k < day; ++k) history.Add(0, ReadingNumber(0, k, day));
    benchmark::DoNotOptimize(history.Latest(0));
  }
  state.counters["per reading"] =
      benchmark::Counter(static_cast<double>(day), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HistoryFillADay)->Unit(benchmark::kMillisecond);

// A wx assertion ends the bench: a figure from a drawing the toolkit
// refused would be worth nothing.
void AbortOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  std::fprintf(stderr, "wx assertion at %s:%d in %s: %s %s\n", static_cast<const char*>(file.utf8_str()), line,
               static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
               static_cast<const char*>(msg.utf8_str()));
  std::abort();
}

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

}  // namespace
}  // namespace kolvane::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  wxApp::SetInstance(new kolvane::bench::BenchApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 2;
  wxInitAllImageHandlers();
  wxSetAssertHandler(kolvane::bench::AbortOnAssert);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return 0;
}
