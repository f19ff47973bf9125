/*
 * Turns the network settings into the text of a settings file and back, and judges whether they
 * can be used. One table of keys drives writing, reading and comparing, so these cannot disagree
 * about which settings exist. Reading checks each value by itself and leaves a setting alone when
 * its line is refused; rules that span several settings are checked separately, by
 * NetworkSettingsProblem.
 */
#include "network_settings.h"

#include <wx/intl.h>

#include <charconv>
#include <system_error>

#include "plain_text.h"

namespace kolvane {
namespace {

constexpr const char* kFileName = "Network.txt";
constexpr std::size_t kLongestTopicLevel = 64;

// One key of the file: how its value is read and written.
enum class Kind { kYesNo, kText, kTopicLevel, kPort, kKeepAlive };
// Just one of the three member pointers is set, and `kind` tells which: yes_no for kYesNo, text
// for kText and kTopicLevel, number for kPort and kKeepAlive. The functions below follow it
// without a null check, so a row whose kind and pointer disagree is undefined behaviour.
struct Key {
  const char* name;
  Kind kind;
  bool NetworkSettings::*yes_no;
  std::string NetworkSettings::*text;
  int NetworkSettings::*number;
};
// The order here is the order of lines in the written file. A setting without a row is neither
// saved nor read, and operator== does not see it change.
const Key kKeys[] = {
    {"publish", Kind::kYesNo, &NetworkSettings::publish, nullptr, nullptr},
    {"host", Kind::kText, nullptr, &NetworkSettings::host, nullptr},
    {"port", Kind::kPort, nullptr, nullptr, &NetworkSettings::port},
    {"station", Kind::kTopicLevel, nullptr, &NetworkSettings::station, nullptr},
    {"root_topic", Kind::kTopicLevel, nullptr, &NetworkSettings::root_topic, nullptr},
    {"tls", Kind::kYesNo, &NetworkSettings::tls, nullptr, nullptr},
    {"ca_file", Kind::kText, nullptr, &NetworkSettings::ca_file, nullptr},
    {"user", Kind::kText, nullptr, &NetworkSettings::user, nullptr},
    {"cert_file", Kind::kText, nullptr, &NetworkSettings::cert_file, nullptr},
    {"key_file", Kind::kText, nullptr, &NetworkSettings::key_file, nullptr},
    {"keep_alive_s", Kind::kKeepAlive, nullptr, nullptr, &NetworkSettings::keep_alive_seconds},
    {"remote_commands", Kind::kYesNo, &NetworkSettings::remote_commands, nullptr, nullptr},
};

bool IsValidUtf8(std::string_view text) {
  // FromUTF8 gives an empty string for malformed input, so text that is empty to begin with has to
  // be accepted first.
  return text.empty() || !wxString::FromUTF8(text.data(), text.size()).empty();
}

std::string ValueText(const Key& key, const NetworkSettings& settings) {
  switch (key.kind) {
    case Kind::kYesNo: return settings.*key.yes_no ? "yes" : "no";
    case Kind::kText:
    case Kind::kTopicLevel: return settings.*key.text;
    case Kind::kPort:
    case Kind::kKeepAlive: return std::to_string(settings.*key.number);
  }
  return std::string();
}

bool ReadWhole(std::string_view text, int low, int high, int& value) {
  const char* const last = text.data() + text.size();
  int read_value = 0;
  const std::from_chars_result read = std::from_chars(text.data(), last, read_value);
  // The number must fill the whole text: "1883x" stops at the x and is refused, and a number too
  // large for int comes back as an error. `value` is written only once all checks pass.
  if (text.empty() || read.ec != std::errc() || read.ptr != last || read_value < low || read_value > high) {
    return false;
  }
  value = read_value;
  return true;
}

// Sets the key's value from `text`; false, leaving `settings` alone, when
// the text is not a value the key takes.
bool SetValue(const Key& key, std::string_view text, NetworkSettings& settings) {
  switch (key.kind) {
    case Kind::kYesNo:
      // Exact and case-sensitive: "Yes" is refused.
      if (text != "yes" && text != "no") return false;
      settings.*key.yes_no = text == "yes";
      return true;
    case Kind::kText:
      // Empty text is accepted, so "user =" clears the user. A topic level, below, may not be
      // empty: "station =" is refused and the earlier name stays.
      if (!IsValidUtf8(text)) return false;
      settings.*key.text = std::string(text);
      return true;
    case Kind::kTopicLevel:
      if (!IsTopicLevel(text)) return false;
      settings.*key.text = std::string(text);
      return true;
    case Kind::kPort: return ReadWhole(text, 1, 65535, settings.*key.number);
    case Kind::kKeepAlive: return ReadWhole(text, kMinKeepAliveSeconds, kMaxKeepAliveSeconds, settings.*key.number);
  }
  return false;
}

wxString RangeText(const Key& key) {
  switch (key.kind) {
    case Kind::kYesNo: return _("\"yes\" or \"no\"");
    case Kind::kText: return _("UTF-8 text");
    case Kind::kTopicLevel: return _("1 to 64 characters without '/', '+' or '#'");
    case Kind::kPort: return _("a whole number from 1 to 65535");
    case Kind::kKeepAlive:
      return wxString::Format(_("a whole number from %d to %d"), kMinKeepAliveSeconds, kMaxKeepAliveSeconds);
  }
  return wxString();
}

const Key* FindKey(std::string_view name) {
  for (const Key& key : kKeys) {
    if (name == key.name) return &key;
  }
  return nullptr;
}

}  // namespace

// Compares the values as the file would show them, key by key, so two settings are equal when they
// would be written alike.
bool NetworkSettings::operator==(const NetworkSettings& other) const {
  for (const Key& key : kKeys) {
    if (ValueText(key, *this) != ValueText(key, other)) return false;
  }
  return true;
}

NetworkSettings DefaultNetworkSettings(const std::string& host_name) {
  NetworkSettings settings;
  settings.station = StationNameFrom(host_name);
  return settings;
}

// Makes a name that IsTopicLevel accepts out of whatever it is given: "lab/bench+1" becomes
// "lab-bench-1". Both functions name the same forbidden characters and must change together.
std::string StationNameFrom(std::string_view name) {
  std::string level;
  for (const char c : name) {
    // The limit counts bytes, not characters.
    if (level.size() == kLongestTopicLevel) break;
    // Where char is signed, the bytes of a multi-byte character are negative and would pass for
    // control characters without this cast.
    const auto byte = static_cast<unsigned char>(c);
    level += (c == '/' || c == '+' || c == '#' || byte < 0x20 || byte == 0x7F) ? '-' : c;
  }
  // A multi-byte character cut at the end is dropped whole.
  while (!level.empty() && !IsValidUtf8(level)) level.pop_back();
  return level.empty() ? "station" : level;
}

bool IsTopicLevel(std::string_view level) {
  if (level.empty() || level.size() > kLongestTopicLevel || !IsValidUtf8(level)) return false;
  for (const char c : level) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '+' || c == '#' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

std::string FormatNetworkFile(const NetworkSettings& settings) {
  std::string text =
      "# Publishing this station's readings, states and events to an MQTT broker.\r\n"
      "# publish: yes or no. host, port: the broker (8883 is MQTT over TLS).\r\n"
      "# station: this station's topic level, under root_topic.\r\n"
      "# tls: yes or no; ca_file: the certificate authority that signed the\r\n"
      "#   broker's certificate (TLS needs it).\r\n"
      "# user: the broker's user name; its password is never kept in this file.\r\n"
      "# cert_file, key_file: a client certificate and its key, instead of a user.\r\n"
      "# keep_alive_s: seconds; the broker tells the station offline after 1.5 times it.\r\n"
      "# remote_commands: yes lets the broker's users with the right to this\r\n"
      "#   station's command topic send Go, Stop, Set and Acknowledge.\r\n";
  for (const Key& key : kKeys) {
    const std::string value = ValueText(key, settings);
    // An empty value leaves no space after the equals sign.
    text += std::string(key.name) + (value.empty() ? " =" : " = " + value) + "\r\n";
  }
  return text;
}

// Keys the file does not name keep their value from `start_from`. When a key comes twice, the
// later line that is valid wins. Problems are gathered, not fatal: the remaining lines are still
// read.
NetworkFileReading ParseNetworkFile(const std::string& bytes, const NetworkSettings& start_from) {
  NetworkFileReading reading{start_from, {}};
  for (const ContentLine& line : ContentLines(bytes)) {
    const int number = line.number;
    const std::string_view content = line.text;
    // Split at the first equals sign, so a value may hold others: "user = a=b" sets "a=b".
    const std::size_t equals = content.find('=');
    const Key* key = equals == std::string_view::npos ? nullptr : FindKey(TrimmedText(content.substr(0, equals)));
    if (!key) {
      reading.problems.push_back(wxString::Format(_("%s line %d: \"%s\" is not understood; it changes nothing"),
                                                  kFileName, number, ShownLine(content)));
      continue;
    }
    if (!SetValue(*key, TrimmedText(content.substr(equals + 1)), reading.settings)) {
      reading.problems.push_back(wxString::Format(_("%s line %d: \"%s\" is not understood (%s takes %s)"), kFileName,
                                                  number, ShownLine(content), key->name, RangeText(*key)));
    }
  }
  return reading;
}

// Returns the first problem found, or an empty string when there is none. It does not look at
// `publish`, so a caller with publishing off gets the same answer.
wxString NetworkSettingsProblem(const NetworkSettings& settings) {
  if (settings.host.empty()) return _("No broker host is set");
  if (!IsTopicLevel(settings.station)) return _("The station name cannot be a topic level");
  if (!IsTopicLevel(settings.root_topic)) return _("The root topic cannot be a topic level");
  // Always a CA file of the lab's choosing: OpenSSL reads no system store
  // on Windows, and a client certificate needs one named.
  if (settings.tls && settings.ca_file.empty()) {
    return _("TLS needs the CA file that signed the broker's certificate");
  }
  // True when just one of the two is set; both or neither will do.
  if (settings.cert_file.empty() != settings.key_file.empty()) {
    return _("A client certificate needs both its file and its key file");
  }
  // A certificate without its key was turned away above, so testing cert_file is enough here. TLS
  // with neither a user nor a certificate is still refused.
  if (settings.remote_commands && (!settings.tls || (settings.user.empty() && settings.cert_file.empty()))) {
    return _("Remote commands need TLS and a user name or a client certificate");
  }
  return wxString();
}

}  // namespace kolvane
