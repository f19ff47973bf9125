#pragma once
// Commands to a station from the broker, read and judged before anything
// acts on them, and the station's answer to each. Reading is pure: the
// topic, the payload and the time now in, a command or the reason it is
// refused out; nothing here touches a supply.
//
// A command is one JSON object, UTF-8, at most kLargestCommand (4096) bytes,
// on "<root_topic>/<station>/command" (StationTopics::Command):
//
//   {"id":"c-42","op":"set","output":1,"volts":1500,"polarity":"positive",
//    "expires":"2026-12-17T17:02:33.000+01:00"}
//
//   id        string, 1 to 64 bytes, each printable ASCII 0x21 to 0x7E;
//             always
//   op        "go", "stop", "set" or "acknowledge"; always
//   expires   string, exactly IsoLocalTime's form (milliseconds and an
//             offset, or "Z"); always but for stop. A command is run only
//             before it: at or after it, it is refused (never run late);
//             more than an hour ahead of the station's clock, it is
//             refused too (an expiry that far off is none)
//   output    number 1 (HV 1) or 2 (HV 2); set and acknowledge only
//   volts     whole number 0 to kMaxSetPointVolts (3100), written as one
//             (1500; not 1500.0, 1.5e3 or "1500"); set only
//   polarity  "positive" or "negative"; set only
//
// Anything else refuses the command: a field not named here or not taken by
// its op, a field missing, a value of another JSON type ("1" or 1.0 for
// output, true for volts) or out of range, a payload that is not a JSON
// object. Of a key given twice, the last is read (the JSON reader keeps
// only that one); a sender must not rely on it.
//
// Stop is always taken: a JSON object on the right topic, within the size,
// whose op is "stop" is a Stop whatever else it carries or lacks (an
// expiry passed or missing, an unknown field), since a Stop late or odd
// only makes the bench safer. Its id is kept when it is a valid id, and
// nothing else of it is read.
//
// The answer to a command, by its id, on "<root_topic>/<station>/ack"
// (AckPayload):
//
//   {"id":"c-42","result":"accepted","reason":"","time":"2026-12-17T17:02:03.123+01:00"}
//   {"id":"c-42","result":"refused","reason":"expired at 17:02:33","time":"..."}
//
//   result is "accepted" or "refused"; reason is empty when accepted, and
//   otherwise says why for a person; time is when the station answered.
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "iso_local_time.h"
#include "reading.h"
#include "station_topics.h"

namespace kolvane {

// Larger payloads are refused unread.
constexpr std::size_t kLargestCommand = 4096;
// The longest id; an ack carries it back.
constexpr std::size_t kLongestCommandId = 64;
// The most of a sender's own text (a field's name) a refusal's reason
// repeats, "..." included: a refusal costs the station little whatever the
// sender sent.
constexpr std::size_t kLongestEcho = 64;

enum class RemoteOp { kGo, kStop, kSet, kAcknowledge };

struct RemoteCommand {
  std::string id;  // empty only for a Stop that came without a valid one
  RemoteOp op = RemoteOp::kStop;
  int channel = -1;         // set and acknowledge: 0 for HV 1, 1 for HV 2
  std::uint16_t volts = 0;  // set: at most kMaxSetPointVolts
  bool positive = true;     // set
  // Run only before it; a Stop's is not read (the epoch).
  WallClock::time_point expires;
};

// Why a command was refused, one kind each, so that refusals can be counted
// by kind.
enum class Refusal {
  kNone,             // taken
  kWrongTopic,       // not this station's command topic
  kTooLarge,         // over kLargestCommand bytes
  kNotJson,          // not JSON text (malformed, not UTF-8, empty)
  kNotObject,        // JSON, but not an object
  kMissingField,     // a field the op needs is absent
  kUnexpectedField,  // a field not known, or not taken by the op
  kBadId,            // id not a string of 1 to 64 printable ASCII bytes
  kUnknownOp,        // op not one of the four words
  kBadField,         // output, volts, polarity or expires of a wrong type or value
  kExpired,          // expires at or before now
  kExpiryTooFar,     // expires more than an hour after now
  kRetained,         // kept by the broker from before: old news, not a command
  kRepeated,         // an id taken already, its command not yet expired (a redelivery)
  kIdMemoryFull,     // no room to remember another id until one expires
};
constexpr std::size_t kRefusalKinds = static_cast<std::size_t>(Refusal::kIdMemoryFull) + 1;

// "wrong_topic", "expired", ...: a refusal's kind as a word for counts.
const char* RefusalName(Refusal refusal);

// `text`, the sender's own, as a reason repeats it: whole when it has at
// most kLongestEcho bytes, else its first characters (never part of one)
// and "...", kLongestEcho bytes at most in all.
wxString EchoedText(const std::string& text);

struct CommandReading {
  std::optional<RemoteCommand> command;  // when taken
  Refusal refusal = Refusal::kNone;
  // The command's id when one could be read, refused or not: the ack's.
  std::string id;
  // Why it was refused, for the ack and the event log; empty when taken.
  wxString reason;
};

// The command `payload` on `topic` carries, judged at `now`; `offset` gives
// the local time that reasons name ("expired at 17:02:33").
CommandReading ReadRemoteCommand(const std::string& topic, const std::string& payload, const StationTopics& mine,
                                 WallClock::time_point now, const UtcOffset& offset = SystemUtcOffset);

// Why `command`, taken earlier, must not run at `now` after all: its expiry
// has passed on its way to the supplies ("expired at 17:02:33"); none for a
// Stop, or while it is still in time.
std::optional<wxString> TooLate(const RemoteCommand& command, WallClock::time_point now,
                                const UtcOffset& offset = SystemUtcOffset);

// The station's answer to command `id`, at `now`.
std::string AckPayload(const std::string& id, bool accepted, const wxString& reason, WallClock::time_point now,
                       const UtcOffset& offset = SystemUtcOffset);

}  // namespace kolvane
