/*
 * Stores the folder and the wait, and builds keys, without file access.
 */
#include "broker_passwords.h"

#include <utility>

namespace kolvane {

BrokerPasswords::BrokerPasswords(std::string folder, std::chrono::milliseconds save_wait)
    : folder_(std::move(folder)), save_wait_(save_wait) {}

std::string BrokerPasswords::KeyOf(const std::string& user, const std::string& host, int port) {
  // User lab, host broker and port 8883 give lab@broker:8883.
  return user + "@" + host + ":" + std::to_string(port);
}

}  // namespace kolvane
