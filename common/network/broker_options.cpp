/*
 * Copies the connection settings into a fresh Options; whatever is not assigned here keeps its
 * default.
 */
#include "broker_options.h"

namespace kolvane {

BrokerClient::Options BrokerOptionsFor(const NetworkSettings& settings, const std::string& password,
                                       const std::string& client_id) {
  BrokerClient::Options options;
  options.host = settings.host;
  options.port = settings.port;
  options.client_id = client_id;
  options.tls = settings.tls;
  options.ca_file = settings.ca_file;
  options.cert_file = settings.cert_file;
  options.key_file = settings.key_file;
  // With an empty user the client sends neither name nor password, so the password has no effect.
  options.user = settings.user;
  options.password = password;
  options.keep_alive_seconds = settings.keep_alive_seconds;
  return options;
}

}  // namespace kolvane
