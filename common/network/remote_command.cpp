/*
 * Turns a broker payload into a checked command or a refusal, and builds the JSON answer.
 * ReadRemoteCommand checks topic and size before parsing, lifts out a usable id so that a refusal
 * can be answered too, and returns a Stop at once. Other ops go on to ReadFields, which looks for
 * foreign fields, then missing ones, then bad values, then the expiry, and stops at the first
 * fault. No state is kept between calls; the time and the offset come from the caller. TooLate
 * serves this reading and can be asked again before a command runs.
 */
#include "remote_command.h"

#include <wx/intl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

#include <nlohmann/json.hpp>

#include "report_layout.h"

namespace kolvane {
namespace {

using Json = nlohmann::json;

// An expiry further ahead than this is none.
constexpr auto kFarthestExpiry = std::chrono::hours(1);

struct OpWord {
  const char* word;
  RemoteOp op;
};
// ReadRemoteCommand returns a Stop before it searches this table, so the "stop" entry is not
// matched there.
constexpr OpWord kOpWords[] = {
    {"go", RemoteOp::kGo}, {"stop", RemoteOp::kStop}, {"set", RemoteOp::kSet}, {"acknowledge", RemoteOp::kAcknowledge}};

// Every field a command may carry, in the order a missing one is told.
constexpr const char* kFields[] = {"id", "op", "expires", "output", "volts", "polarity"};

// Whether a command of `op` (not Stop, which is never judged) carries `field`.
bool Takes(RemoteOp op, const std::string& field) {
  // ReadFields applies these rules both ways: a field present but not taken is unexpected, a field
  // taken but absent is missing. A new field needs a rule here and an entry in kFields.
  if (field == "id" || field == "op" || field == "expires") return true;
  if (field == "output") return op == RemoteOp::kSet || op == RemoteOp::kAcknowledge;
  if (field == "volts" || field == "polarity") return op == RemoteOp::kSet;
  return false;
}

bool IsKnownField(const std::string& field) {
  return std::any_of(std::begin(kFields), std::end(kFields), [&](const char* known) { return field == known; });
}

bool IsCommandId(const Json& value) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  // Bytes from 0x80 up fail the range whether char is signed (negative) or unsigned (over 0x7E).
  return !text.empty() && text.size() <= kLongestCommandId &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x21 && c <= 0x7E; });
}

// `value` when it is a JSON whole number (never 1.0, "1" or true) from
// `low` to `high`.
std::optional<int> WholeNumber(const Json& value, int low, int high) {
  // The parser stores whole numbers without a minus sign as unsigned, and is_number_integer()
  // holds for those too, so unsigned is tested first. The range is checked in 64 bits before
  // narrowing: 4294967297 could otherwise turn into 1, a valid output.
  if (value.is_number_unsigned()) {
    const std::uint64_t number = value.get<std::uint64_t>();
    if (low >= 0 && number >= static_cast<std::uint64_t>(low) && number <= static_cast<std::uint64_t>(high)) {
      return static_cast<int>(number);
    }
    return std::nullopt;
  }
  if (value.is_number_integer()) {
    const std::int64_t number = value.get<std::int64_t>();
    if (number >= low && number <= high) return static_cast<int>(number);
  }
  return std::nullopt;
}

// "17:02:33" of the local time.
wxString ClockTime(WallClock::time_point time, const UtcOffset& offset) {
  // In "2026-12-17T17:02:33.000+01:00" the date and the T fill positions 0 to 10, so the 8
  // characters from 11 are the time.
  return wxString::FromUTF8(IsoLocalTime(time, offset).substr(11, 8));
}

CommandReading Refused(Refusal refusal, const wxString& reason, std::string id = std::string()) {
  CommandReading reading;
  reading.refusal = refusal;
  reading.reason = reason;
  reading.id = std::move(id);
  return reading;
}

// A command of `op`, its id read already: its fields, each present and of
// its type and range, into `command`; or why not.
CommandReading ReadFields(const Json& json, RemoteCommand command, WallClock::time_point now,
                          const UtcOffset& offset) {
  // The caller has matched op against a word, so it is present and a string. operator[] on a const
  // object must not be given an absent key, which is why the missing-field loop runs before the
  // values below are read.
  const wxString op = wxString::FromUTF8(json["op"].get_ref<const std::string&>());
  // Keys come in sorted order, not the sender's, so of several wrong fields the first by name is
  // told.
  for (const auto& field : json.items()) {
    if (!IsKnownField(field.key())) {
      return Refused(Refusal::kUnexpectedField,
                     wxString::Format(_("unknown field \"%s\""), EchoedText(field.key())), command.id);
    }
    if (!Takes(command.op, field.key())) {
      return Refused(Refusal::kUnexpectedField,
                     wxString::Format(_("%s takes no \"%s\""), op, EchoedText(field.key())), command.id);
    }
  }
  for (const char* field : kFields) {
    if (Takes(command.op, field) && !json.contains(field)) {
      return Refused(Refusal::kMissingField, wxString::Format(_("%s needs \"%s\""), op, field), command.id);
    }
  }

  const Json& expires = json["expires"];
  const std::optional<WallClock::time_point> expiry =
      expires.is_string() ? ParseIsoLocalTime(expires.get_ref<const std::string&>()) : std::nullopt;
  if (!expiry) {
    return Refused(Refusal::kBadField, _("expires must be a time like 2026-12-17T17:02:33.000+01:00"), command.id);
  }
  command.expires = *expiry;
  if (Takes(command.op, "output")) {
    const std::optional<int> output = WholeNumber(json["output"], 1, 2);
    if (!output) return Refused(Refusal::kBadField, _("output must be 1 or 2"), command.id);
    // Outputs 1 and 2 in the message become channels 0 and 1.
    command.channel = *output - 1;
  }
  if (Takes(command.op, "volts")) {
    const std::optional<int> volts = WholeNumber(json["volts"], 0, kMaxSetPointVolts);
    if (!volts) {
      return Refused(Refusal::kBadField,
                     wxString::Format(_("volts must be a whole number from 0 to %d"), int{kMaxSetPointVolts}),
                     command.id);
    }
    command.volts = static_cast<std::uint16_t>(*volts);
    const Json& polarity = json["polarity"];
    // A value that is not a string equals neither word and is refused here too.
    if (polarity != "positive" && polarity != "negative") {
      return Refused(Refusal::kBadField, _("polarity must be positive or negative"), command.id);
    }
    command.positive = polarity == "positive";
  }

  // Judged after the fields, so a malformed command is told its bad field even when it has also
  // expired.
  if (const std::optional<wxString> late = TooLate(command, now, offset)) {
    return Refused(Refusal::kExpired, *late, command.id);
  }
  // Exactly an hour ahead still passes: at 16:00:00.000 an expiry of 17:00:00.000 is taken and one
  // of 17:00:00.001 refused.
  if (command.expires > now + kFarthestExpiry) {
    return Refused(Refusal::kExpiryTooFar,
                   wxString::Format(_("expires at %s, more than an hour from now"), ClockTime(command.expires, offset)),
                   command.id);
  }
  CommandReading reading;
  reading.id = command.id;
  reading.command = std::move(command);
  return reading;
}

}  // namespace

const char* RefusalName(Refusal refusal) {
  // There is no default case, so compilers that check switches over enums can warn when a new kind
  // lacks its word.
  switch (refusal) {
    case Refusal::kNone: return "none";
    case Refusal::kWrongTopic: return "wrong_topic";
    case Refusal::kTooLarge: return "too_large";
    case Refusal::kNotJson: return "not_json";
    case Refusal::kNotObject: return "not_object";
    case Refusal::kMissingField: return "missing_field";
    case Refusal::kUnexpectedField: return "unexpected_field";
    case Refusal::kBadId: return "bad_id";
    case Refusal::kUnknownOp: return "unknown_op";
    case Refusal::kBadField: return "bad_field";
    case Refusal::kExpired: return "expired";
    case Refusal::kExpiryTooFar: return "expiry_too_far";
    case Refusal::kRetained: return "retained";
    case Refusal::kRepeated: return "repeated";
    case Refusal::kIdMemoryFull: return "id_memory_full";
  }
  return "none";
}

wxString EchoedText(const std::string& text) {
  if (text.size() <= kLongestEcho) return wxString::FromUTF8(text);
  static const std::string kCut = "...";
  // Leaves 61 bytes for text and 3 for the dots. If a two-byte character covers bytes 60 and 61,
  // end moves back to 60 and the result has 63 bytes.
  std::size_t end = kLongestEcho - kCut.size();
  // Back to the start of the character the cut falls in: a UTF-8
  // continuation byte is 10xxxxxx.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return wxString::FromUTF8(text.substr(0, end) + kCut);
}

std::optional<wxString> TooLate(const RemoteCommand& command, WallClock::time_point now, const UtcOffset& offset) {
  // An expiry equal to now counts as passed. A Stop is let through first, since its expires is
  // never filled in.
  if (command.op == RemoteOp::kStop || command.expires > now) return std::nullopt;
  return wxString::Format(_("expired at %s"), ClockTime(command.expires, offset));
}

CommandReading ReadRemoteCommand(const std::string& topic, const std::string& payload, const StationTopics& mine,
                                 WallClock::time_point now, const UtcOffset& offset) {
  if (topic != mine.Command()) return Refused(Refusal::kWrongTopic, _("not this station's command topic"));
  if (payload.size() > kLargestCommand) {
    return Refused(Refusal::kTooLarge,
                   wxString::Format(_("larger than %d bytes"), static_cast<int>(kLargestCommand)));
  }
  // No exception: text that is not JSON, or not UTF-8, is discarded. The
  // reader keeps its nesting on the heap, so depth cannot exhaust the stack.
  const Json json = Json::parse(payload, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return Refused(Refusal::kNotJson, _("not JSON text"));
  if (!json.is_object()) return Refused(Refusal::kNotObject, _("not a JSON object"));

  RemoteCommand command;
  const auto id = json.find("id");
  // Stays empty when the id is absent or invalid; a Stop goes on without it, any other op is
  // refused further down.
  if (id != json.end() && IsCommandId(*id)) command.id = id->get<std::string>();
  const auto op = json.find("op");
  // Tested ahead of the id, field and expiry refusals, so that none of them can hold up a Stop. An
  // op of another JSON type compares unequal.
  if (op != json.end() && *op == "stop") {
    CommandReading reading;
    reading.id = command.id;
    reading.command = std::move(command);  // a Stop as it is
    return reading;
  }
  if (id == json.end()) return Refused(Refusal::kMissingField, _("the command needs an \"id\""));
  // The id is present here, so an empty command.id means that IsCommandId turned it down.
  if (command.id.empty()) {
    return Refused(Refusal::kBadId,
                   wxString::Format(_("id must be 1 to %d printable ASCII characters, no spaces"),
                                    static_cast<int>(kLongestCommandId)));
  }
  if (op == json.end()) return Refused(Refusal::kMissingField, _("the command needs an \"op\""), command.id);
  // An op that is a number or null matches no word and ends as unknown, so ReadFields can rely on
  // a string.
  const OpWord* word = std::find_if(std::begin(kOpWords), std::end(kOpWords),
                                    [&](const OpWord& known) { return *op == known.word; });
  if (word == std::end(kOpWords)) {
    return Refused(Refusal::kUnknownOp, _("op must be go, stop, set or acknowledge"), command.id);
  }
  command.op = word->op;
  return ReadFields(json, std::move(command), now, offset);
}

std::string AckPayload(const std::string& id, bool accepted, const wxString& reason, WallClock::time_point now,
                       const UtcOffset& offset) {
  // ordered_json writes the members in the order given here; the plain json type would sort them
  // by name.
  nlohmann::ordered_json json{{"id", id},
                              {"result", accepted ? "accepted" : "refused"},
                              {"reason", reason.utf8_string()},
                              {"time", IsoLocalTime(now, offset)}};
  // An id not UTF-8 (a caller's own) becomes U+FFFD rather than an exception.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace kolvane
