// Network.txt: what is written reads back the same; lines not understood
// change nothing and are told; what keeps settings from publishing.
#include <gtest/gtest.h>

#include "network_settings.h"

namespace kolvane {
namespace {

// Checks how the network settings are written to text and read back, which settings may not be
// used, and how a host name becomes a station name. The first three tests start from the filled-in
// settings built here, which they write out, parse a line over or alter. No test keeps state for
// another, so they can run in any order.
NetworkSettings Lab() {
  NetworkSettings settings = DefaultNetworkSettings("bench-3");
  settings.publish = true;
  settings.host = "broker.lab.example";
  settings.port = 8884;
  settings.ca_file = "/etc/kolvane/lab ca.crt";
  settings.user = "bench3";
  settings.keep_alive_seconds = 10;
  settings.remote_commands = true;
  return settings;
}

TEST(NetworkSettingsTest, WhatIsWrittenReadsBackTheSameWithNoPasswordInIt) {
  const NetworkSettings settings = Lab();
  const std::string file = FormatNetworkFile(settings);
  // Parsing starts from blank settings, not from Lab(), so a field the writer left out would show
  // up as a difference in the comparison below.
  const NetworkFileReading reading = ParseNetworkFile(file, NetworkSettings());
  EXPECT_TRUE(reading.problems.empty());
  EXPECT_EQ(reading.settings, settings);
  EXPECT_EQ(file.find("password ="), std::string::npos);
  // Pins the CRLF line ends and a value that holds a space and is written without quotes.
  EXPECT_NE(file.find("\r\nca_file = /etc/kolvane/lab ca.crt\r\n"), std::string::npos);
}

TEST(NetworkSettingsTest, ALineNotUnderstoodChangesNothingAndIsTold) {
  const struct {
    const char* line;
    const char* told;
  } cases[] = {
      {"port = 0", "Network.txt line 2: \"port = 0\" is not understood (port takes a whole number from 1 to 65535)"},
      {"port = 88x", "(port takes a whole number from 1 to 65535)"},
      {"tls = maybe", "(tls takes \"yes\" or \"no\")"},
      {"station = a/b", "(station takes 1 to 64 characters without '/', '+' or '#')"},
      {"root_topic = kolvane/#", "(root_topic takes"},
      {"keep_alive_s = 4", "(keep_alive_s takes a whole number from 5 to 3600)"},
      {"password = secret", "\"password = secret\" is not understood; it changes nothing"},
      {"just words", "is not understood; it changes nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const NetworkSettings before = Lab();
    const NetworkFileReading reading = ParseNetworkFile(std::string("# comment\r\n") + c.line + "\r\n", before);
    EXPECT_EQ(reading.settings, before);
    ASSERT_EQ(reading.problems.size(), 1u);
    EXPECT_NE(reading.problems[0].find(c.told), wxString::npos) << reading.problems[0];
  }
}

TEST(NetworkSettingsTest, RemoteCommandsNeedTlsAndAUserOrACertificate) {
  const struct {
    const char* what;
    bool tls;
    const char* user;
    const char* cert;
    bool allowed;
  } cases[] = {
      {"TLS and a user", true, "bench3", "", true},
      {"TLS and a certificate", true, "", "bench3.crt", true},
      {"no TLS", false, "bench3", "", false},
      {"nobody", true, "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NetworkSettings settings = Lab();
    settings.tls = c.tls;
    settings.user = c.user;
    settings.cert_file = c.cert;
    // The key is named just when the certificate is, so no case has half of the pair.
    settings.key_file = c.cert[0] ? "bench3.key" : "";
    EXPECT_EQ(NetworkSettingsProblem(settings).empty(), c.allowed) << NetworkSettingsProblem(settings);
    // With nothing else altered, this shows that it was remote_commands that made the missing TLS
    // or user a problem.
    settings.remote_commands = false;
    EXPECT_TRUE(NetworkSettingsProblem(settings).empty()) << "publishing alone needs neither";
  }
}

TEST(NetworkSettingsTest, AHostNameBecomesAStationNameThatIsOneTopicLevel) {
  const struct {
    std::string host;
    std::string station;
  } cases[] = {
      {"bench-3", "bench-3"},
      {"lab/bench#1+x", "lab-bench-1-x"},
      {"", "station"},
      {std::string(70, 'a'), std::string(64, 'a')},
      {std::string(63, 'a') + "\xC3\xA9", std::string(63, 'a')},  // a character cut in two goes whole
  };
  for (const auto& c : cases) {
    // In the last case a cut at 64 bytes would leave \xC3 without its second byte, so the result
    // stops at 63.
    EXPECT_EQ(StationNameFrom(c.host), c.station);
    EXPECT_TRUE(IsTopicLevel(StationNameFrom(c.host)));
  }
}

}  // namespace
}  // namespace kolvane
