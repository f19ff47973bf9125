// Commands from the broker as a station reads them: what is taken, what is
// refused and of which kind, and the answer's bytes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "remote_command.h"

namespace kolvane {
namespace {

// Reads single payloads as a station would and checks the command or the refusal that comes out,
// the wording of the reasons and the bytes of an answer. Most of it is a table in which each row
// is one payload with its expected reading, run as a test under the row's name. Topic, time and
// offset are passed in, so results depend on neither the machine's clock nor its time zone. The
// offset is one hour and not zero, so a mix-up of local time and UTC shows.
const UtcOffset kOneHourEast = [](std::time_t) { return 3600L; };

// 2026-12-17 17:02:03.123 at one hour east of UTC.
WallClock::time_point Now() { return WallClock::time_point(std::chrono::milliseconds(1797523323123LL)); }

const StationTopics kMine("kolvane", "bench-3");

// Half a minute after Now(), an hour after it, and a moment beyond that.
const std::string kSoon = R"("expires":"2026-12-17T17:02:33.000+01:00")";
// Now() is 16:02:03.123 in UTC, so this is exactly one hour ahead, the furthest expiry still
// taken. The Z form also shows that the offset in the text is honoured.
const std::string kHourAhead = R"("expires":"2026-12-17T17:02:03.123Z")";
// One millisecond past the hour, the nearest expiry that is too far ahead.
const std::string kPastHour = R"("expires":"2026-12-17T18:02:03.124+01:00")";

// The arguments go in as raw JSON, so a string must bring its own quotes. That lets a row put a
// value of the wrong type in any of the three places.
std::string Set(const std::string& output, const std::string& volts, const std::string& polarity) {
  return R"({"id":"c-42","op":"set","output":)" + output + R"(,"volts":)" + volts + R"(,"polarity":)" + polarity +
         "," + kSoon + "}";
}

const std::string kGoSoon = R"({"id":"c-1","op":"go",)" + kSoon + "}";

// `text` with spaces after it, `size` bytes in all.
std::string PaddedTo(std::string text, std::size_t size) {
  // Spaces after the object leave the JSON valid, so only the size differs between the 4,096 bytes
  // that are taken and the 4,097 that are refused. A text longer than `size` would be cut.
  text.resize(size, ' ');
  return text;
}

// One payload and the reading expected of it. The fields from `op` on are compared only when the
// command is taken, so a refusal's row leaves them out.
struct Case {
  const char* name;
  std::string payload;
  Refusal refusal;
  std::string id;  // the reading's
  // When taken:
  RemoteOp op = RemoteOp::kStop;
  // What a command without an output carries. An output from 1 to 2 in the payload becomes channel
  // 0 or 1 here.
  int channel = -1;
  int volts = 0;
  bool positive = true;
};

// googletest finds this by its argument's type and prints the row's name in a failure, in place of
// the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RemoteCommandTable : public testing::TestWithParam<Case> {};

TEST_P(RemoteCommandTable, ReadsAsItShould) {
  const Case& c = GetParam();
  const CommandReading reading = ReadRemoteCommand(kMine.Command(), c.payload, kMine, Now(), kOneHourEast);
  // Names are compared so that a failure shows words instead of numbers. One side is made a
  // std::string, since two char pointers would be compared by address.
  EXPECT_EQ(RefusalName(reading.refusal), std::string(RefusalName(c.refusal))) << reading.reason;
  // Checked for refusals too: a valid id must survive a later refusal, or the sender could not be
  // answered.
  EXPECT_EQ(reading.id, c.id);
  EXPECT_EQ(reading.command.has_value(), c.refusal == Refusal::kNone);
  EXPECT_EQ(reading.reason.empty(), c.refusal == Refusal::kNone) << reading.reason;
  // A refused reading has no command, so the lines below must not look into it.
  if (!reading.command) return;
  EXPECT_EQ(reading.command->id, c.id);
  EXPECT_EQ(reading.command->op, c.op);
  EXPECT_EQ(reading.command->channel, c.channel);
  EXPECT_EQ(reading.command->volts, c.volts);
  EXPECT_EQ(reading.command->positive, c.positive);
}

// The rows also pin the order of the checks. Size comes before parsing: 10,000 brackets are too
// large, while 4,000 are merely not JSON. A Stop comes before the checks on id, fields and expiry,
// so it passes with a bad id, which is then left empty. Numbers must be written as whole numbers,
// so 1.0 and 1e3 are refused. An expiry equal to Now() has already expired.
const Case kCases[] = {
    // Taken.
    {"go", kGoSoon, Refusal::kNone, "c-1", RemoteOp::kGo},
    {"set", Set("1", "1500", R"("positive")"), Refusal::kNone, "c-42", RemoteOp::kSet, 0, 1500, true},
    {"set_most", Set("2", "3100", R"("negative")"), Refusal::kNone, "c-42", RemoteOp::kSet, 1, 3100, false},
    {"set_zero", Set("2", "0", R"("positive")"), Refusal::kNone, "c-42", RemoteOp::kSet, 1, 0, true},
    {"acknowledge", R"({"op":"acknowledge","output":2,"id":"~!",)" + kSoon + "}", Refusal::kNone, "~!",
     RemoteOp::kAcknowledge, 1},
    {"expires_an_hour_ahead", R"({"id":"c-1","op":"go",)" + kHourAhead + "}", Refusal::kNone, "c-1", RemoteOp::kGo},
    {"longest_id", R"({"id":")" + std::string(64, 'x') + R"(","op":"go",)" + kSoon + "}", Refusal::kNone,
     std::string(64, 'x'), RemoteOp::kGo},
    {"last_of_a_key_twice", R"({"id":"c-1","op":"set","op":"go",)" + kSoon + "}", Refusal::kNone, "c-1",
     RemoteOp::kGo},
    {"largest_payload", PaddedTo(kGoSoon, 4096), Refusal::kNone, "c-1", RemoteOp::kGo},
    // A Stop whatever else it carries or lacks.
    {"stop_bare", R"({"op":"stop"})", Refusal::kNone, "", RemoteOp::kStop},
    {"stop_expired_odd", R"({"id":"s-1","op":"stop","expires":"2026-12-17T16:00:00.000+01:00","colour":[1]})",
     Refusal::kNone, "s-1", RemoteOp::kStop},
    {"stop_bad_id_and_fields", R"({"id":"s 1","op":"stop","output":7,"volts":"x","expires":3})", Refusal::kNone, "",
     RemoteOp::kStop},

    // Not JSON, not an object, too large.
    {"too_large", PaddedTo(kGoSoon, 4097), Refusal::kTooLarge, ""},
    {"deeply_nested_and_large", std::string(10000, '['), Refusal::kTooLarge, ""},
    {"deeply_nested_unclosed", std::string(4000, '['), Refusal::kNotJson, ""},
    {"deeply_nested", std::string(2000, '[') + std::string(2000, ']'), Refusal::kNotObject, ""},
    {"empty", "", Refusal::kNotJson, ""},
    {"unfinished", R"({"op":"stop")", Refusal::kNotJson, ""},
    {"single_quotes", "{'op':'stop'}", Refusal::kNotJson, ""},
    {"not_utf8", "{\"op\":\"stop\",\"id\":\"c\xff\"}", Refusal::kNotJson, ""},
    {"lone_surrogate", R"({"op":"stop","id":"\ud800"})", Refusal::kNotJson, ""},
    {"trailing_text", R"({"op":"stop"} x)", Refusal::kNotJson, ""},
    {"array", R"([{"op":"stop"}])", Refusal::kNotObject, ""},
    {"string", R"("stop")", Refusal::kNotObject, ""},
    {"null", "null", Refusal::kNotObject, ""},

    // The id and op.
    {"no_id", R"({"op":"go",)" + kSoon + "}", Refusal::kMissingField, ""},
    {"id_empty", R"({"id":"","op":"go",)" + kSoon + "}", Refusal::kBadId, ""},
    {"id_too_long", R"({"id":")" + std::string(65, 'x') + R"(","op":"go",)" + kSoon + "}", Refusal::kBadId, ""},
    {"id_space", R"({"id":"c 1","op":"go",)" + kSoon + "}", Refusal::kBadId, ""},
    {"id_tab", R"({"id":"c\t1","op":"go",)" + kSoon + "}", Refusal::kBadId, ""},
    {"id_not_ascii", R"({"id":"c\u00e9","op":"go",)" + kSoon + "}", Refusal::kBadId, ""},
    {"id_number", R"({"id":42,"op":"go",)" + kSoon + "}", Refusal::kBadId, ""},
    {"no_op", R"({"id":"c-1",)" + kSoon + "}", Refusal::kMissingField, "c-1"},
    {"op_unknown", R"({"id":"c-1","op":"reboot",)" + kSoon + "}", Refusal::kUnknownOp, "c-1"},
    {"op_capitals", R"({"id":"c-1","op":"STOP",)" + kSoon + "}", Refusal::kUnknownOp, "c-1"},
    {"op_number", R"({"id":"c-1","op":1,)" + kSoon + "}", Refusal::kUnknownOp, "c-1"},

    // Fields missing, unknown, or not the op's.
    {"go_no_expiry", R"({"id":"c-1","op":"go"})", Refusal::kMissingField, "c-1"},
    {"set_no_polarity", R"({"id":"c-1","op":"set","output":1,"volts":5,)" + kSoon + "}", Refusal::kMissingField,
     "c-1"},
    {"acknowledge_no_output", R"({"id":"c-1","op":"acknowledge",)" + kSoon + "}", Refusal::kMissingField, "c-1"},
    {"unknown_field", R"({"id":"c-1","op":"go","colour":"red",)" + kSoon + "}", Refusal::kUnexpectedField, "c-1"},
    {"go_with_output", R"({"id":"c-1","op":"go","output":1,)" + kSoon + "}", Refusal::kUnexpectedField, "c-1"},
    {"acknowledge_with_volts", R"({"id":"c-1","op":"acknowledge","output":1,"volts":5,)" + kSoon + "}",
     Refusal::kUnexpectedField, "c-1"},

    // Values of a wrong type or out of range.
    {"output_string", Set(R"("1")", "1500", R"("positive")"), Refusal::kBadField, "c-42"},
    {"output_float", Set("1.0", "1500", R"("positive")"), Refusal::kBadField, "c-42"},
    {"output_half", Set("1.5", "1500", R"("positive")"), Refusal::kBadField, "c-42"},
    {"output_zero", Set("0", "1500", R"("positive")"), Refusal::kBadField, "c-42"},
    {"output_three", Set("3", "1500", R"("positive")"), Refusal::kBadField, "c-42"},
    {"volts_true", Set("1", "true", R"("positive")"), Refusal::kBadField, "c-42"},
    {"volts_string", Set("1", R"("1500")", R"("positive")"), Refusal::kBadField, "c-42"},
    {"volts_over", Set("1", "3101", R"("positive")"), Refusal::kBadField, "c-42"},
    {"volts_negative", Set("1", "-1", R"("positive")"), Refusal::kBadField, "c-42"},
    {"volts_exponent", Set("1", "1e3", R"("positive")"), Refusal::kBadField, "c-42"},
    {"volts_huge", Set("1", "18446744073709551617", R"("positive")"), Refusal::kBadField, "c-42"},
    {"volts_null", Set("1", "null", R"("positive")"), Refusal::kBadField, "c-42"},
    {"polarity_capital", Set("1", "1500", R"("Positive")"), Refusal::kBadField, "c-42"},
    {"polarity_bool", Set("1", "1500", "true"), Refusal::kBadField, "c-42"},
    {"expires_no_millis", R"({"id":"c-1","op":"go","expires":"2026-12-17T17:02:33+01:00"})", Refusal::kBadField,
     "c-1"},
    {"expires_number", R"({"id":"c-1","op":"go","expires":1797523353})", Refusal::kBadField, "c-1"},

    // The expiry.
    {"expires_now", R"({"id":"c-1","op":"go","expires":"2026-12-17T17:02:03.123+01:00"})", Refusal::kExpired, "c-1"},
    {"expired_an_hour_ago", R"({"id":"c-1","op":"go","expires":"2026-12-17T16:02:03.123+01:00"})", Refusal::kExpired,
     "c-1"},
    {"expires_past_the_hour", R"({"id":"c-1","op":"go",)" + kPastHour + "}", Refusal::kExpiryTooFar, "c-1"},
};

// googletest takes only letters, digits and underscores in these names, and no name twice, so a
// new row's name must keep to that.
INSTANTIATE_TEST_SUITE_P(Cases, RemoteCommandTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(RemoteCommandTest, OnlyThisStationsCommandTopicIsRead) {
  // A Stop is taken whatever its fields, so a refusal here can only come from the topic.
  const std::string stop = R"({"id":"s-1","op":"stop"})";
  for (const std::string& topic : {StationTopics("kolvane", "bench-4").Command(), kMine.Ack(), kMine.Command() + "/x",
                                   std::string("kolvane/bench-3/command ")}) {
    const CommandReading reading = ReadRemoteCommand(topic, stop, kMine, Now(), kOneHourEast);
    EXPECT_EQ(reading.refusal, Refusal::kWrongTopic) << topic;
    EXPECT_FALSE(reading.command) << topic;
  }
  // The topic is spelled out instead of taken from kMine, which pins the layout that senders have
  // to use.
  EXPECT_TRUE(ReadRemoteCommand("kolvane/bench-3/command", stop, kMine, Now(), kOneHourEast).command);
}

TEST(RemoteCommandTest, ReasonsSayWhyInLocalTime) {
  const auto reason = [](const std::string& payload) {
    return ReadRemoteCommand(kMine.Command(), payload, kMine, Now(), kOneHourEast).reason;
  };
  // 15:02:33 UTC is told as 16:02:33, in the station's offset and not in the one the sender wrote.
  EXPECT_EQ(reason(R"({"id":"c-1","op":"go","expires":"2026-12-17T15:02:33.000Z"})"), "expired at 16:02:33");
  EXPECT_EQ(reason(Set("1", "3101", R"("positive")")), "volts must be a whole number from 0 to 3100");
  EXPECT_EQ(reason(R"({"id":"c-1","op":"go","output":1,)" + kSoon + "}"), "go takes no \"output\"");
  // Volts and polarity are missing too; the reason names only the output.
  EXPECT_EQ(reason(R"({"id":"c-1","op":"set",)" + kSoon + "}"), "set needs \"output\"");
}

TEST(RemoteCommandTest, EachRefusalHasANameOfItsOwn) {
  std::set<std::string> names;
  // Walks the kinds by number, which relies on the enumerators running from 0 without gaps. Two
  // kinds with the same name would leave the set smaller than kRefusalKinds.
  for (std::size_t kind = 0; kind < kRefusalKinds; ++kind) names.insert(RefusalName(static_cast<Refusal>(kind)));
  EXPECT_EQ(names.size(), kRefusalKinds);
  EXPECT_STREQ(RefusalName(Refusal::kExpired), "expired");
}

// Up to 64 bytes a text is repeated whole. A longer one keeps at most 61 bytes, so that the three
// dots still fit. A character that would end past byte 61 is dropped: after 60 letters the
// two-byte one would end at 62 and goes, after 59 it ends at 61 and stays.
TEST(RemoteCommandTest, ASendersTextIsRepeatedAt64BytesAtMostAndNeverCutInsideACharacter) {
  const std::string mu = "\xc2\xb5";  // two bytes
  const std::string a61(61, 'a');
  const struct {
    const char* what;
    std::string text;
    std::string echoed;
  } cases[] = {
      {"short, whole", "volt", "volt"},
      {"64 bytes, whole", std::string(64, 'a'), std::string(64, 'a')},
      {"65 bytes, cut and marked", std::string(65, 'a'), a61 + "..."},
      {"a character across the cut goes whole", std::string(60, 'a') + mu + std::string(10, 'b'),
       std::string(60, 'a') + "..."},
      {"a character just before the cut stays", std::string(59, 'a') + mu + std::string(10, 'b'),
       std::string(59, 'a') + mu + "..."},
      {"4 KB of three-byte characters", [] {
         // Ends at 4,002 bytes, the first multiple of three that reaches 4,000.
         std::string text;
         while (text.size() < 4000) text += "\xe2\x82\xac";
         return text;
       }(), [] {
         std::string text;
         // Twenty characters take 60 bytes; the next would end at 63, past the 61 there is room
         // for. With the dots the result has 63 bytes.
         for (int n = 0; n < 20; ++n) text += "\xe2\x82\xac";
         return text + "...";
       }()},
  };
  for (const auto& c : cases) {
    // Turned back into UTF-8 because the limit counts bytes, while the length of a wxString does
    // not.
    const std::string echoed = EchoedText(c.text).utf8_string();
    EXPECT_EQ(echoed, c.echoed) << c.what;
    EXPECT_LE(echoed.size(), kLongestEcho) << c.what;
  }
  // As a reason tells it.
  const std::string payload = R"({"id":"c-1","op":"go",")" + std::string(3000, 'x') + R"(":1,)" + kSoon + "}";
  EXPECT_EQ(ReadRemoteCommand(kMine.Command(), payload, kMine, Now(), kOneHourEast).reason.utf8_string(),
            "unknown field \"" + std::string(61, 'x') + "...\"");
}

TEST(RemoteCommandTest, TheAnswerAsBytes) {
  // Compared as a whole string, so the order of the fields is fixed as well. An accepted command
  // still carries a reason, which is empty.
  EXPECT_EQ(AckPayload("c-42", true, wxString(), Now(), kOneHourEast),
            R"({"id":"c-42","result":"accepted","reason":"","time":"2026-12-17T17:02:03.123+01:00"})");
  EXPECT_EQ(AckPayload("c-43", false, wxString::FromUTF8("unknown field \"\xc2\xb5\""), Now(), kOneHourEast),
            "{\"id\":\"c-43\",\"result\":\"refused\",\"reason\":\"unknown field \\\"\xc2\xb5\\\"\","
            "\"time\":\"2026-12-17T17:02:03.123+01:00\"}");
}

}  // namespace
}  // namespace kolvane
