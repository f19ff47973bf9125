#pragma once
// Where a station's remote commands come in, on the broker client's thread:
// each message on the command topic is judged (ReadRemoteCommand), and so is
// what only the flow of messages shows: a command the broker kept retained
// is old news, and one whose id was taken already and whose expiry has not
// passed (QoS 1 delivers at least once, so the broker may send one again)
// has run. The ids are remembered in a CommandIdMemory, which a desk may
// share with the desk before it for the same station. A refused command is
// answered at once on the ack topic and told on the events topic; a taken
// one goes to the station to run, which answers it (Answer) once it ran, or
// refuses it there when its expiry passed on the way.
//
// Stop is always taken, retained or repeated too: a Stop late or twice only
// makes the bench safer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_id_memory.h"
#include "outbox.h"
#include "remote_command.h"
#include "station_topics.h"

namespace kolvane {

class RemoteCommandDesk {
 public:
  struct Verdict {
    std::optional<RemoteCommand> run;  // taken: for the station to run
    std::vector<BrokerMessage> answers;  // to publish now (a refusal's ack and event)
  };
  // Refused commands by kind (Refusal's value as index).
  using RefusalCounts = std::array<std::uint64_t, kRefusalKinds>;

  // `ids`: the ids taken so far at this station (none: a memory of its own).
  explicit RemoteCommandDesk(StationTopics topics, UtcOffset offset = SystemUtcOffset,
                             std::shared_ptr<CommandIdMemory> ids = nullptr);

  Verdict Take(const std::string& topic, const std::string& payload, bool retained, WallClock::time_point now);

  // The answer to a command taken, once the station ran it (`refusal`
  // empty) or refused it: the ack, and for a refusal the event too.
  std::vector<BrokerMessage> Answer(const RemoteCommand& command, const std::optional<wxString>& refusal,
                                    WallClock::time_point now) const;

  const RefusalCounts& refusals() const { return refusals_; }
  std::uint64_t taken() const { return taken_; }

 private:
  std::vector<BrokerMessage> Refuse(Refusal refusal, const std::string& id, const wxString& reason,
                                    WallClock::time_point now);

  const StationTopics topics_;
  const UtcOffset offset_;
  RefusalCounts refusals_{};
  std::uint64_t taken_ = 0;
  const std::shared_ptr<CommandIdMemory> ids_;
};

// "Refused remote command c-42: expired at 17:02:33": a refusal as the
// events topic tells it.
wxString RefusedCommandText(const std::string& id, const wxString& reason);

}  // namespace kolvane
