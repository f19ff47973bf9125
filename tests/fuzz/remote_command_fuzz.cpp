// libFuzzer target: any bytes as a command from the broker. The first byte
// picks the topic (even: this station's command topic, odd: another
// station's), the rest is the payload. Whatever is taken must be a command
// the station could run safely; anything else ends the run (__builtin_trap),
// as does a read or write out of bounds (AddressSanitizer).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include <nlohmann/json.hpp>

#include "remote_command.h"
#include "report_layout.h"

namespace {

using kolvane::CommandReading;
using kolvane::RemoteCommand;
using kolvane::RemoteOp;

// The station's clock, 2026-12-17 16:02:03.123 UTC, as in the seeds.
const kolvane::WallClock::time_point kNow(std::chrono::milliseconds(1797523323123LL));
const kolvane::UtcOffset kOneHourEast = [](std::time_t) { return 3600L; };

void Require(bool holds) {
  if (!holds) __builtin_trap();
}

bool IsCommandId(const std::string& id) {
  if (id.empty() || id.size() > kolvane::kLongestCommandId) return false;
  for (const char c : id) {
    if (c < 0x21 || c > 0x7E) return false;
  }
  return true;
}

void CheckTaken(const RemoteCommand& command) {
  const bool has_output = command.op == RemoteOp::kSet || command.op == RemoteOp::kAcknowledge;
  Require(has_output ? command.channel == 0 || command.channel == 1 : command.channel == -1);
  Require(command.volts <= kolvane::kMaxSetPointVolts);
  Require(command.op == RemoteOp::kSet || (command.volts == 0 && command.positive));
  if (command.op == RemoteOp::kStop) {
    Require(command.id.empty() || IsCommandId(command.id));
  } else {
    Require(IsCommandId(command.id));
    Require(command.expires > kNow && command.expires <= kNow + std::chrono::hours(1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const kolvane::StationTopics mine("kolvane", "bench-3");
  static const std::string other = kolvane::StationTopics("kolvane", "bench-4").Command();
  const bool for_me = data[0] % 2 == 0;
  const std::string payload(reinterpret_cast<const char*>(data + 1), size - 1);
  const CommandReading reading =
      kolvane::ReadRemoteCommand(for_me ? mine.Command() : other, payload, mine, kNow, kOneHourEast);

  Require(reading.command.has_value() == (reading.refusal == kolvane::Refusal::kNone));
  Require(reading.reason.empty() == (reading.refusal == kolvane::Refusal::kNone));
  Require(for_me || reading.refusal == kolvane::Refusal::kWrongTopic);
  Require(reading.id.empty() || IsCommandId(reading.id));
  if (reading.command) {
    Require(reading.command->id == reading.id);
    CheckTaken(*reading.command);
  }
  // The answer is always JSON, whatever the reason says.
  const std::string ack = kolvane::AckPayload(reading.id, reading.command.has_value(), reading.reason, kNow,
                                              kOneHourEast);
  Require(!nlohmann::json::parse(ack, nullptr, /*allow_exceptions=*/false).is_discarded());
  return 0;
}
