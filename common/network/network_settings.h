#pragma once
// Network.txt in the data folder: whether and where this station publishes
// its readings, states and events, as the Network dialog writes it and a
// person may edit it:
//
//   # (comment lines)
//   publish = no
//   host = broker.lab.example
//   port = 8883
//   station = bench-3
//   root_topic = kolvane
//   tls = yes
//   ca_file = /etc/kolvane/lab-ca.crt
//   user = bench3
//   cert_file =
//   key_file =
//   keep_alive_s = 30
//   remote_commands = no
//
// Read and written as Protection.txt is (CR LF written; LF or CR LF read; a
// UTF-8 byte-order mark, '#' lines and blank lines skipped). No password is
// ever written here: the broker's password is kept by BrokerPasswords.
#include <wx/string.h>

#include <string>
#include <string_view>
#include <vector>

namespace kolvane {

struct NetworkSettings {
  bool publish = false;  // off until a person turns it on
  std::string host;
  int port = 8883;          // MQTT over TLS; 1883 is plain MQTT
  std::string station;      // the topic level naming this station
  std::string root_topic = "kolvane";
  bool tls = true;
  std::string ca_file;      // the authority that signed the broker's certificate; TLS needs it
  std::string user;         // empty: no user name and password
  std::string cert_file;    // a client certificate, with its key
  std::string key_file;
  int keep_alive_seconds = 30;
  // Go, Stop, Set and Acknowledge from the broker; taken only over TLS
  // from an authenticated connection.
  bool remote_commands = false;

  bool operator==(const NetworkSettings& other) const;
  bool operator!=(const NetworkSettings& other) const { return !(*this == other); }
};

// Keep-alive bounds: the client library takes no less than 5 s; an hour is
// far beyond any lab's need to notice a dead station.
constexpr int kMinKeepAliveSeconds = 5;
constexpr int kMaxKeepAliveSeconds = 3600;

// The settings a station starts from: publishing off, its station name
// `host_name` made a topic level (StationNameFrom).
NetworkSettings DefaultNetworkSettings(const std::string& host_name);

// `name` as a topic level: characters MQTT gives a meaning ('/', '+', '#')
// and control characters become '-'; at most 64 bytes; "station" for none.
std::string StationNameFrom(std::string_view name);

// Whether `level` can be one level of a topic as is: 1 to 64 bytes of UTF-8,
// none of '/', '+', '#', and no control character.
bool IsTopicLevel(std::string_view level);

std::string FormatNetworkFile(const NetworkSettings& settings);

struct NetworkFileReading {
  NetworkSettings settings;
  // One text per line not understood or value refused, for the status bar.
  std::vector<wxString> problems;
};
NetworkFileReading ParseNetworkFile(const std::string& bytes, const NetworkSettings& start_from);

// Why these settings cannot publish as they stand, for the dialog and the
// status bar; empty when they can. Remote commands need TLS and a user name
// or a client certificate: without them, anyone who reaches the broker
// could switch a supply on.
wxString NetworkSettingsProblem(const NetworkSettings& settings);

}  // namespace kolvane
