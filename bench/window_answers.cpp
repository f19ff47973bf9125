// How long the window's thread goes without answering while supplies and
// files misbehave. The real control panel's frame runs on two simulated
// supplies and the system's files, with one fault switched on per scenario,
// reading once a second; a 10 ms timer on the window's thread measures how
// late each of its ticks comes. Prints, per scenario, the ticks counted and
// the largest and the 99th-percentile lateness, and how long quitting took
// with the fault still on (its bound: a second).
//
// Scenarios:
//   answering        nothing wrong: the yardstick of the toolkit's own jitter
//   silent+letters   both supplies silent (each exchange waits out its
//                    250 ms), both settings files change letter every tick
//   held write       a supply whose write never completes (the supplies'
//                    thread stays in it)
//   stalled read     every settings read blocks for 10 s
//   held log         another program holds both logs
//   ramping          both outputs ramp from 0 V toward 3000 V at 100 V/s
//                    (a step every half second, each read and logged) for
//                    the whole scenario, readings going on
//   day chart        the history holds a day of readings (one a second per
//                    channel, with a stop and a spike), the chart window is
//                    open at span All, readings going on: each one redraws
//                    the day
//
// Usage: window_answers [SECONDS per scenario, 20] [SCENARIO, all of them]
//                       [the day chart's span: 1 min, 10 min, 1 h, All]
//                       (under a display)
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/timer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_rig.h"
#include "chart_frame.h"
#include "gated_files.h"
#include "gated_bus.h"
#include "program_services.h"
#include "simulated_supply.h"
#include "usb_kolvane_supply_frame.h"

namespace kolvane::bench {
namespace {

using Clock = std::chrono::steady_clock;

// A bus whose silent supplies cost what silence costs on the real
// platforms: the read waits out its timeout.
class PacedBus : public testing::GatedBus {
 public:
  using GatedBus::GatedBus;
  int Read(HidDevice d, HidReport& r, int timeout_ms) override {
    const int n = GatedBus::Read(d, r, timeout_ms);
    if (n == 0 && timeout_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    return n;
  }
};

enum class Fault { kNone, kSilentAndLetters, kHeldWrite, kStalledRead, kHeldLog, kRamping, kDayChart };

struct Scenario {
  const char* name;
  Fault fault;
};

const Scenario kScenarios[] = {
    {"answering", Fault::kNone},
    {"silent+letters", Fault::kSilentAndLetters},
    {"held write", Fault::kHeldWrite},
    {"stalled read", Fault::kStalledRead},
    {"held log", Fault::kHeldLog},
    {"ramping", Fault::kRamping},
    {"day chart", Fault::kDayChart},
};
const std::size_t kScenarioCount = sizeof kScenarios / sizeof kScenarios[0];

// A day of readings before `now` into the frame's history, as the station
// gives them (the chart not yet open): one a second per channel, 1500 V with
// a ripple, a stop of half an hour eight hours ago, a spike to 2500 V and
// 3 mA at noon of the day.
void FillADay(StationWindow& window, WallClock::time_point now) {
  const long day = 86400;
  for (long k = day; k > 0; --k) {
    if (k > 8 * 3600 && k <= 8 * 3600 + 1800) continue;
    for (int channel = 0; channel < 2; ++channel) {
      Reading r{now - std::chrono::seconds(k), static_cast<std::uint16_t>((1500 + k % 7 * 4) / (channel + 1)),
                static_cast<std::uint16_t>(1500 + k % 5), 1};
      if (k == day / 2) r = {r.time, 3000, 2500, 1};
      window.ShowReading(channel, r);
    }
  }
}

// Both outputs ramp at 100 V/s, up and down.
const char kRampingProtection[] =
    "HV1.ramp_up_V_per_s = 100\r\nHV1.ramp_down_V_per_s = 100\r\n"
    "HV2.ramp_up_V_per_s = 100\r\nHV2.ramp_down_V_per_s = 100\r\n";

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class Runner : public wxEvtHandler {
 public:
  // Runs scenarios [first, end).
  Runner(std::string folder, int seconds, std::size_t first, std::size_t end, int day_chart_span)
      : folder_(std::move(folder)), seconds_(seconds), index_(first), end_index_(end), day_chart_span_(day_chart_span) {
    Bind(wxEVT_TIMER, &Runner::OnProbe, this, kProbe);
    Bind(wxEVT_TIMER, &Runner::OnEnd, this, kEnd);
    Bind(wxEVT_TIMER, &Runner::OnLetters, this, kLetters);
    std::printf("%-16s %8s %14s %14s %10s\n", "scenario", "ticks", "largest ms", "99th pct ms", "quit ms");
    Start();
  }

 private:
  enum { kProbe = 1, kEnd, kLetters };
  static constexpr int kProbePeriodMs = 10;

  void Start() {
    const Scenario& s = kScenarios[index_];
    for (const char* name : {"/Settings_1.txt", "/Settings_2.txt"}) WriteFile(folder_ + name, "G 0000 0\r\n");
    WriteFile(folder_ + "/Protection.txt", s.fault == Fault::kRamping ? kRampingProtection : "");
    auto bus = std::make_unique<SimulatedHidBus>();
    for (int i = 0; i < 2; ++i) {
      auto supply = AddSupply(*bus, i, i == 0 ? 1000 : 2000);
      if (s.fault == Fault::kSilentAndLetters) supply->SetAnswer(SimulatedSupply::Answer::kSilent);
    }
    auto paced = std::make_unique<PacedBus>(std::move(bus));
    gate_ = paced.get();
    files_ = std::make_shared<testing::GatedFiles>();
    frame_ = new USBKolvaneSupplyFrame(nullptr, wxID_ANY,
                                       ProgramServices{std::make_shared<Supplies>(std::move(paced)), files_,
                                                       DataPaths(wxString::FromUTF8(folder_))});
    frame_->Show();
    // Go from the settings files, answered; then the fault.
    frame_->SettleForTesting(std::chrono::seconds(2));
    frame_->settings_timer().Notify();
    frame_->SettleForTesting(std::chrono::seconds(2));
    switch (s.fault) {
      case Fault::kHeldWrite: gate_->Close(); break;
      case Fault::kStalledRead: files_->settings_gate.Close(); break;
      case Fault::kHeldLog: files_->logs_held = true; break;
      case Fault::kSilentAndLetters: letters_.Start(500); break;
      case Fault::kRamping:
        WriteFile(folder_ + "/Settings_1.txt", "S 3000 1\r\n");
        frame_->settings_timer().Notify();
        frame_->SettleForTesting(std::chrono::seconds(2));
        break;
      case Fault::kDayChart: OpenDayChart(); break;
      case Fault::kNone: break;
    }
    lateness_.clear();
    last_ = Clock::now();
    probe_.Start(kProbePeriodMs);
    end_.StartOnce(seconds_ * 1000);
  }

  void OpenDayChart() {
    FillADay(*frame_, WallClock::now());
    wxCommandEvent show(wxEVT_COMMAND_MENU_SELECTED, static_cast<int>(StationFrame::kChartMenuId));
    frame_->GetEventHandler()->ProcessEvent(show);
    wxChoice* span = frame_->chart()->span_choice();
    span->SetSelection(day_chart_span_);
    wxCommandEvent chosen(wxEVT_CHOICE, span->GetId());
    chosen.SetEventObject(span);
    chosen.SetInt(day_chart_span_);
    span->GetEventHandler()->ProcessEvent(chosen);
    frame_->SettleForTesting(std::chrono::seconds(2));
    // Opening is not what is measured: the chart window is shown and drawn
    // once (at most 5 s) before the probe starts.
    const Clock::time_point until = Clock::now() + std::chrono::seconds(5);
    while (frame_->chart()->plot()->paints() == 0 && Clock::now() < until) {
      wxYield();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  void OnLetters(wxTimerEvent&) {
    letter_ = letter_ == 'G' ? 'R' : 'G';
    for (const char* name : {"/Settings_1.txt", "/Settings_2.txt"}) {
      WriteFile(folder_ + name, std::string(1, letter_) + " 0000 0\r\n");
    }
  }

  void OnProbe(wxTimerEvent&) {
    const Clock::time_point now = Clock::now();
    lateness_.push_back(std::chrono::duration<double, std::milli>(now - last_).count() - kProbePeriodMs);
    last_ = now;
  }

  void OnEnd(wxTimerEvent&) {
    probe_.Stop();
    letters_.Stop();
    std::sort(lateness_.begin(), lateness_.end());
    const double largest = lateness_.empty() ? 0 : lateness_.back();
    const double p99 = lateness_.empty() ? 0 : lateness_[lateness_.size() * 99 / 100];
    // Quit as the menu does, with the fault still on: it sends 'C' and
    // waits for that at most a second, whatever the fault holds.
    const Clock::time_point quit = Clock::now();
    wxCommandEvent event(wxEVT_COMMAND_MENU_SELECTED, static_cast<int>(USBKolvaneSupplyFrame::ID_MENU_QUIT));
    frame_->GetEventHandler()->ProcessEvent(event);
    const double quit_ms = std::chrono::duration<double, std::milli>(Clock::now() - quit).count();
    std::printf("%-16s %8zu %14.1f %14.1f %10.0f\n", kScenarios[index_].name, lateness_.size(), largest, p99,
                quit_ms);
    std::fflush(stdout);
    // Threads the fault held are let go; they end on their own.
    gate_->Open();
    files_->settings_gate.Open();
    if (++index_ == end_index_) {
      wxTheApp->ExitMainLoop();
      return;
    }
    Start();
  }

  std::string folder_;
  int seconds_;
  std::size_t index_;
  std::size_t end_index_;
  int day_chart_span_;  // the span choice's entry
  wxTimer probe_{this, kProbe};
  wxTimer end_{this, kEnd};
  wxTimer letters_{this, kLetters};
  char letter_ = 'G';
  USBKolvaneSupplyFrame* frame_ = nullptr;
  testing::GatedBus* gate_ = nullptr;
  std::shared_ptr<testing::GatedFiles> files_;
  Clock::time_point last_;
  std::vector<double> lateness_;
};

class WindowAnswersApp : public wxApp {
 public:
  bool OnInit() override {
    const int seconds = argc > 1 ? std::atoi(argv[1].utf8_str()) : 20;
    std::size_t first = 0;
    std::size_t end = kScenarioCount;
    if (argc > 2) {
      first = std::find_if(kScenarios, kScenarios + kScenarioCount,
                           [&](const Scenario& s) { return argv[2] == s.name; }) - kScenarios;
      if (first == kScenarioCount) {
        std::fprintf(stderr, "no scenario \"%s\"\n", static_cast<const char*>(argv[2].utf8_str()));
        return false;
      }
      end = first + 1;
    }
    const wxString spans[] = {"1 min", "10 min", "1 h", "All"};
    int span = 3;
    if (argc > 3) span = std::find(std::begin(spans), std::end(spans), argv[3]) - std::begin(spans);
    if (span == 4) {
      std::fprintf(stderr, "no span \"%s\"\n", static_cast<const char*>(argv[3].utf8_str()));
      return false;
    }
    runner_ = std::make_unique<Runner>(rig_.folder(), seconds > 0 ? seconds : 20, first, end, span);
    return true;
  }
  int OnExit() override {
    runner_.reset();
    return wxApp::OnExit();
  }

 private:
  BenchRig rig_;  // the data folder
  std::unique_ptr<Runner> runner_;
};

}  // namespace
}  // namespace kolvane::bench

wxIMPLEMENT_APP(kolvane::bench::WindowAnswersApp);
