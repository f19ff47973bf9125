#pragma once
// A broker client's connection made from Network.txt's settings and the
// password kept for its user: the same for a station and for the board.
#include <string>

#include "broker_client.h"
#include "network_settings.h"

namespace kolvane {

// Where and how to connect (host, port, TLS and its files, the user and
// `password`, the keep-alive), as `client_id`; no will, no subscriptions.
BrokerClient::Options BrokerOptionsFor(const NetworkSettings& settings, const std::string& password,
                                       const std::string& client_id);

}  // namespace kolvane
