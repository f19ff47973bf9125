// Protection.txt: written and read back the same, whatever the locale; each
// line a person got wrong refused alone, with a text saying what was kept.
#include "protection_file.h"

#include <gtest/gtest.h>

#include <string>

namespace kolvane {
namespace {

// The two outputs differ in every field, so a value written or read under the wrong output shows
// up in a comparison. HV 2 also sits on range ends: 10000 V/s, 65.535 mA and 3600 s are the
// largest values taken. The initialisers follow the field order of the struct, so reordering its
// fields would silently move these numbers.
ProtectionSettings Sample() {
  ProtectionSettings settings;
  settings.output[0] = {2500, 100.5, 12.345, 2.345, 0.5, StopMode::kRampDown};
  settings.output[1] = {0, 10000, 0.001, 65.535, 3600, StopMode::kAtOnce};
  return settings;
}

TEST(ProtectionFile, ReadsBackExactlyWhatItWrote) {
  ProtectionSettings odd;  // more decimals than the window shows
  // A third has no finite decimal form, so exact equality after reading needs enough digits
  // written to give back the same double.
  odd.output[1].ramp_up_volts_per_second = 1.0 / 3;
  // Has to be written in plain digits, because the parser refuses exponents such as 1e1.
  odd.output[1].trip_milliamps = 0.0004;
  for (const ProtectionSettings& settings : {ProtectionSettings(), Sample(), odd}) {
    const std::string text = FormatProtectionFile(settings);
    // Sample() is what a missing line falls back to, so a setting left out of the text shows
    // wherever its value differs from Sample's.
    const ProtectionFileReading reading = ParseProtectionFile(text, Sample());
    EXPECT_EQ(reading.settings, settings) << text;
    EXPECT_TRUE(reading.problems.empty()) << text;
  }
}

TEST(ProtectionFile, IsWrittenAsAPersonReadsIt) {
  const std::string text = FormatProtectionFile(Sample());
  // Compares everything from the first setting to the end of the text, which fixes key order,
  // number format and line ends but leaves the wording of the header free.
  EXPECT_EQ(text.substr(text.find("HV1.")),
            "HV1.limit_V = 2500\r\nHV1.ramp_up_V_per_s = 100.5\r\nHV1.ramp_down_V_per_s = 12.345\r\n"
            "HV1.trip_mA = 2.345\r\nHV1.trip_time_s = 0.5\r\nHV1.stop = ramp down\r\n"
            "HV2.limit_V = 0\r\nHV2.ramp_up_V_per_s = 10000\r\nHV2.ramp_down_V_per_s = 0.001\r\n"
            "HV2.trip_mA = 65.535\r\nHV2.trip_time_s = 3600\r\nHV2.stop = at once\r\n");
  // Steps to the character after each CR LF until the first setting. A blank line in the header
  // would fail too, as its first character is not '#'.
  for (std::size_t at = 0; at < text.find("HV1."); at = text.find("\r\n", at) + 2) {
    EXPECT_EQ(text[at], '#') << "a comment line at " << at;
  }
  // The first LF must belong to the first CR LF: with the CR at 20, both sides are 21. A bare LF
  // earlier in the text would make the left side smaller.
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "CR LF line ends";
}

TEST(ProtectionFile, TakesWhatAPersonOrAScriptWrites) {
  const std::string text =
      "\xEF\xBB\xBF# edited in Notepad\n"
      "\n"
      "   # an indented comment\r\n"
      "\tHV2.trip_mA=1.5   \n"
      "HV1.stop =   ramp down\r\n"
      "HV1.limit_V = 3000\n"
      "HV1.limit_V = 1200\n"  // a later line wins
      "HV2.ramp_up_V_per_s = .25";  // no last line end
  // Starts from the defaults, the same fallback the parser gets, so fields the text doesn't name
  // must come back unchanged.
  ProtectionSettings expected;
  expected.output[1].trip_milliamps = 1.5;
  expected.output[0].stop = StopMode::kRampDown;
  expected.output[0].limit_volts = 1200;
  expected.output[1].ramp_up_volts_per_second = 0.25;
  const ProtectionFileReading reading = ParseProtectionFile(text, ProtectionSettings());
  EXPECT_EQ(reading.settings, expected);
  // front() runs only when the check fails, so it is not called on an empty list.
  EXPECT_TRUE(reading.problems.empty()) << reading.problems.front();
}

TEST(ProtectionFile, ALineNotUnderstoodChangesNothingAndIsTold) {
  const struct {
    const char* line;
    const char* problem;  // for the line at line 2
  } cases[] = {
      {"HV1.limit_V = 5000",
       "Protection.txt line 2: \"HV1.limit_V = 5000\" is not understood (limit_V takes a whole number from 0 to "
       "3100); HV 1 keeps 2500"},
      {"HV1.limit_V = 1500.5", "(limit_V takes a whole number from 0 to 3100); HV 1 keeps 2500"},
      {"HV1.limit_V = -1", "HV 1 keeps 2500"},
      {"HV1.limit_V =", "HV 1 keeps 2500"},
      {"HV2.ramp_up_V_per_s = 10000.001", "(ramp_up_V_per_s takes a number from 0 to 10000); HV 2 keeps 10000"},
      {"HV1.ramp_down_V_per_s = -1", "HV 1 keeps 12.345"},
      {"HV1.trip_mA = 2,5", "(trip_mA takes a number from 0 to 65.535); HV 1 keeps 2.345"},
      {"HV1.trip_mA = 1e1", "HV 1 keeps 2.345"},
      {"HV1.trip_mA = inf", "HV 1 keeps 2.345"},
      {"HV1.trip_mA = nan", "HV 1 keeps 2.345"},
      {"HV1.trip_mA = 1.2.3", "HV 1 keeps 2.345"},
      {"HV1.trip_time_s = 3601", "(trip_time_s takes a number from 0 to 3600); HV 1 keeps 0.5"},
      {"HV1.stop = Ramp down", "(stop takes \"at once\" or \"ramp down\"); HV 1 keeps ramp down"},
      {"hv1.limit_V = 100", "Protection.txt line 2: \"hv1.limit_V = 100\" is not understood; it changes nothing"},
      {"HV3.limit_V = 100", "is not understood; it changes nothing"},
      {"HV1.limit = 100", "is not understood; it changes nothing"},
      {"HV1.limit_V 100", "is not understood; it changes nothing"},
  };
  for (const auto& c : cases) {
    // The tested line stands between a comment and a good line: the comment must count for the
    // number to be 2, and the good one shows that reading goes on after a refusal.
    const std::string text = std::string("# Protection\r\n") + c.line + "\r\nHV2.stop = ramp down\r\n";
    const ProtectionFileReading reading = ParseProtectionFile(text, Sample());
    ProtectionSettings expected = Sample();
    expected.output[1].stop = StopMode::kRampDown;  // the good line after it counts
    EXPECT_EQ(reading.settings, expected) << c.line;
    // Stops here on a wrong count, since problems[0] is read next.
    ASSERT_EQ(reading.problems.size(), 1u) << c.line;
    // Matching the end lets a row give just the part it is about.
    EXPECT_TRUE(reading.problems[0].EndsWith(wxString::FromUTF8(c.problem))) << reading.problems[0];
    EXPECT_TRUE(reading.problems[0].StartsWith("Protection.txt line 2: ")) << reading.problems[0];
  }
}

TEST(ProtectionFile, ALongOrNonUtf8LineIsShownShort) {
  // 3100 alone would be accepted; the tail makes the line wrong. The byte 0xFF never occurs in
  // valid UTF-8, and the line is 219 bytes long, so the message stays under 200 characters only if
  // the quote is cut.
  const std::string line = "HV1.limit_V = 3100\xFF" + std::string(200, 'x');
  const ProtectionFileReading reading = ParseProtectionFile(line, ProtectionSettings());
  ASSERT_EQ(reading.problems.size(), 1u);
  EXPECT_LT(reading.problems[0].length(), 200u) << reading.problems[0];
  // The readable start must survive, so one bad byte may not blank the whole quote.
  EXPECT_TRUE(reading.problems[0].Contains("HV1.limit_V = 3100")) << reading.problems[0];
}

}  // namespace
}  // namespace kolvane
