#include "broker_passwords.h"

#include <utility>

namespace kolvane {

BrokerPasswords::BrokerPasswords(std::string folder) : folder_(std::move(folder)) {}

std::string BrokerPasswords::KeyOf(const std::string& user, const std::string& host, int port) {
  return user + "@" + host + ":" + std::to_string(port);
}

}  // namespace kolvane
