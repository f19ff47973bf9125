#include <wx/intl.h>

#include "local_broker.h"

namespace kolvane {

// The Windows programs ship without a broker: the demo says so.
struct LocalBroker::Keeper {};

std::string LocalBroker::FindProgram() { return std::string(); }

std::shared_ptr<LocalBroker> LocalBroker::Start(wxString* problem) {
  *problem = _("The demo needs a broker: no mosquitto was found on this machine");
  return nullptr;
}

LocalBroker::~LocalBroker() = default;

}  // namespace kolvane
