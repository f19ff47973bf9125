#pragma once
// A deterministic stand-in for one supply output, so that a test or a person
// can predict every reading.
//
// State: output off, set-point 0 counts, polarity 1. 'G' turns the output on,
// 'C' off; 'S' stores the counts (@3..4) and polarity byte (@5); any other
// letter changes nothing. Every reply: @0 0, @1 the letter received, @3..4
// current, @5..6 voltage, @7 status, all else 0, where
//   voltage = output on ? round(counts / 19.8591) : 0            (V)
//   current = min(round(voltage * 1000 / load), 65535)           (0.001 mA)
//   status  = (output on ? 1 : 0) + (polarity != 0 ? 2 : 0)
// The current is clipped to the 16 bits the reply carries (65.535 mA), as a
// shorted load reads.
//
// For the demo programs only, a slew (SetSlew): the voltage then moves toward
// round(counts / 19.8591) at that many volts per second of real time, from
// 0 V at 'G', so a ramp shows on the chart; 'C' still drops it to 0 V at once.
// Without a slew (the default) the supply is as deterministic as above.
//
// For a paced demo only (a soak benchmark), counting (CountReadings): the
// current of every reply to 'R' or 'S', the replies a program logs as
// readings, is the number of such replies made before it, mod 65536 (so
// 0.000, 0.001, ... 65.535 mA, then 0.000 again). Each logged line's current
// then follows the one before by 0.001 mA, which lets a log be checked for
// every reading, in order, none twice, although its lines carry no time.
// Reports lost on the way (an unplugged supply) never reach the supply and
// count nothing.
//
// Not locked: the bus calls Take under its own lock, and SetLoad and SetSlew
// are called before the supply is on a bus or through the bus's
// ChangeEndpoint, under that same lock.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "report.h"
#include "simulated_hid_bus.h"

namespace kolvane {

class SimulatedSupply : public SimulatedEndpoint {
 public:
  // How the supply answers; the ones other than kNormal are for tests.
  enum class Answer {
    kNormal,       // answers at once
    kSilent,       // never answers
    kLate,         // answers only after the reader stopped waiting
    kWrongLetter,  // echoes another letter
  };

  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit SimulatedSupply(unsigned load_kilo_ohm) : load_kilo_ohm_(load_kilo_ohm) {}

  // Acts on one output report; the reply it makes, if any.
  std::optional<Report> Receive(const Report& report);
  // The same, as an interface of the simulated bus answers: late when the
  // supply answers late.
  SimulatedEndpoint::Response Take(const HidReport& report) override;

  void SetAnswer(Answer answer) { answer_ = answer; }
  Answer answer() const { return answer_; }
  void SetWrongLetter(std::uint8_t letter) { wrong_letter_ = letter; }
  // The load the output drives from now on (10 kOhm: a short that draws
  // more than the reply can carry at 1500 V).
  void SetLoad(unsigned load_kilo_ohm) { load_kilo_ohm_ = load_kilo_ohm; }
  // Volts per second the voltage moves toward the set-point; 0 jumps. Time
  // is read from `clock` (a test gives its own) on every report.
  void SetSlew(double volts_per_second, Clock clock = std::chrono::steady_clock::now);
  // Replies to 'R' and 'S' carry their count as the current from now on.
  void CountReadings() { counting_ = true; }

  bool output_on() const { return output_on_; }
  std::uint16_t counts() const { return counts_; }
  std::uint8_t polarity() const { return polarity_; }
  std::uint16_t Volts() const;
  std::uint16_t CurrentMicroAmps() const;

 private:
  // The set-point's volts while on, else 0.
  std::uint16_t TargetVolts() const;
  // The slewed voltage brought up to the clock's now.
  void Slew();

  unsigned load_kilo_ohm_;
  double slew_volts_per_second_ = 0;
  Clock clock_;
  double slewed_volts_ = 0;
  std::chrono::steady_clock::time_point slewed_at_{};
  bool output_on_ = false;
  std::uint16_t counts_ = 0;
  std::uint8_t polarity_ = 1;
  Answer answer_ = Answer::kNormal;
  std::uint8_t wrong_letter_ = 'R';
  bool counting_ = false;
  std::uint16_t readings_counted_ = 0;  // wraps at 65536, as the reply's current
};

// The product string of every simulated supply.
extern const char16_t kSimulatedProduct[];

// Places a simulated supply with a load of `load_kilo_ohm` at `member_index`
// of `bus`, with the simulated product string; returns it.
std::shared_ptr<SimulatedSupply> AddSupply(SimulatedHidBus& bus, int member_index, unsigned load_kilo_ohm);

// Two simulated supplies at member indexes 0 and 1 with loads of 1000 and 2000
// kOhm, as the demo programs use them, each with a slew of
// `volts_per_second` (0: none).
std::unique_ptr<SimulatedHidBus> MakeTwoSupplyBus(double volts_per_second = 0);

}  // namespace kolvane
