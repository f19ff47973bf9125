#pragma once
// What a board knows of every station on a broker, made of the messages the
// stations publish under "<root>/<station>/" (station_topics.h): each
// station's link, each output's state and latest reading. Pure: told each
// message with the moment it came, asked with the moment it is now; no
// thread, no clock, no window.
//
// A station is offline when its status says so (it quit, or the broker sent
// its last will), or when nothing at all came from it for 1.5 of its
// keep-alive periods: its heartbeat tells the period, 30 s until one is
// heard. The broker's will says the same, but only once the broker looks,
// which with Mosquitto 2.0 can be 5 s later still.
//
// A reading is stale, never shown as news, when it is older than
// kStaleAfter by its own time or by the time it came, or when the broker
// kept it from before (retained: the last one the station published, which
// may be hours old).
//
// Messages that do not parse, on topics a station does not publish, or from
// stations past kMostStations change nothing; they are counted.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "output_state.h"
#include "reading.h"

namespace kolvane {

using SteadyClock = std::chrono::steady_clock;

// When a message came, or when the board looks: the steady clock times the
// silences (a clock set back changes none), the wall clock a reading's age.
struct BoardMoment {
  SteadyClock::time_point steady;
  WallClock::time_point wall;
};

// Stations read once a second: three periods is a late tick and a missed
// reading, not yet an output that stopped reading.
constexpr std::chrono::milliseconds kStaleAfter{3000};
// The keep-alive a station is taken to have until its heartbeat says.
constexpr int kAssumedKeepAliveSeconds = 30;

struct BoardReading {
  Reading reading;
  std::uint64_t seq = 0;
  SteadyClock::time_point came;
  bool retained = false;
};

// One row of the board: an output of a station, or the station alone while
// none of its outputs has been heard of.
struct BoardRow {
  std::string station;
  int output = 0;  // 1 or 2; 0: no output heard of yet
  bool online = false;
  std::optional<OutputView> state;
  std::optional<BoardReading> reading;
  bool stale = true;  // no reading, or one that is not news
  // How old the reading is by its own time; never less than 0.
  std::chrono::milliseconds age{0};
};

struct BoardCounts {
  std::size_t stations = 0;
  std::size_t offline = 0;
  std::size_t tripped = 0;  // outputs, of stations online
  std::uint64_t malformed = 0;        // payloads that did not parse
  std::uint64_t unknown_topics = 0;   // topics no station publishes
  std::uint64_t stations_refused = 0; // messages of stations past the bound
  std::uint64_t lost = 0;             // never reached the model (the board's inbox was full)
};

// A reading taken in as news of its output (newer than the one before).
struct StationReading {
  std::string station;
  int channel = 0;  // 0 for HV 1
  Reading reading;
};

class BoardModel {
 public:
  // A lab's broker carries tens of stations; past this many, a mistake or
  // an attack, the rest are counted and not kept.
  static constexpr std::size_t kMostStations = 1000;

  // `root`: the root topic, one topic level ("kolvane").
  explicit BoardModel(std::string root);

  // A message on `topic`, which came at `at`; the reading it carried when
  // one was taken in, for the chart.
  std::optional<StationReading> Take(const std::string& topic, const std::string& payload, bool retained,
                                     const BoardMoment& at);

  // Every row as it stands `now`, by station (byte order), then output.
  std::vector<BoardRow> Rows(const BoardMoment& now) const;
  BoardCounts Counts(const BoardMoment& now) const;
  bool Online(const std::string& station, const BoardMoment& now) const;

 private:
  enum class Status { kUnknown, kOnline, kOffline };
  struct Output {
    std::optional<OutputView> state;
    std::optional<BoardReading> reading;
  };
  struct Station {
    Status status = Status::kUnknown;
    int keep_alive_seconds = kAssumedKeepAliveSeconds;
    SteadyClock::time_point last_heard;
    std::optional<Output> outputs[2];
  };
  // The station named, made when there is room; null past the bound.
  Station* Find(const std::string& name);
  static bool Online(const Station& station, const BoardMoment& now);

  const std::string prefix_;  // "<root>/"
  std::map<std::string, Station> stations_;
  BoardCounts counts_;
};

}  // namespace kolvane
