#include "remote_command_desk.h"

#include <wx/intl.h>

#include <chrono>

#include "station_payloads.h"

namespace kolvane {

wxString RefusedCommandText(const std::string& id, const wxString& reason) {
  return wxString::Format(_("Refused remote command %s: %s"), id.empty() ? wxString("(no id)") : wxString::FromUTF8(id),
                          reason);
}

RemoteCommandDesk::RemoteCommandDesk(StationTopics topics, UtcOffset offset)
    : topics_(std::move(topics)), offset_(std::move(offset)) {}

RemoteCommandDesk::Verdict RemoteCommandDesk::Take(const std::string& topic, const std::string& payload, bool retained,
                                                   WallClock::time_point now) {
  CommandReading reading = ReadRemoteCommand(topic, payload, topics_, now, offset_);
  Verdict verdict;
  if (!reading.command) {
    verdict.answers = Refuse(reading.refusal, reading.id, reading.reason, now);
    return verdict;
  }
  const RemoteCommand& command = *reading.command;
  if (command.op != RemoteOp::kStop) {
    if (retained) {
      verdict.answers = Refuse(Refusal::kRetained, command.id,
                               _("kept by the broker from before (retained); a command must be sent anew"), now);
      return verdict;
    }
    if (Repeated(command.id, now)) {
      verdict.answers = Refuse(Refusal::kRepeated, command.id, _("this id was taken already"), now);
      return verdict;
    }
  }
  ++taken_;
  verdict.run = std::move(reading.command);
  return verdict;
}

std::vector<BrokerMessage> RemoteCommandDesk::Answer(const RemoteCommand& command,
                                                     const std::optional<wxString>& refusal,
                                                     WallClock::time_point now) const {
  std::vector<BrokerMessage> answers;
  // A Stop is taken without a valid id too; with none, nothing can be
  // answered by it.
  if (!command.id.empty()) {
    answers.push_back({topics_.Ack(), AckPayload(command.id, !refusal, refusal.value_or(wxString()), now, offset_)});
  }
  if (refusal) answers.push_back({topics_.Events(), EventPayload(now, RefusedCommandText(command.id, *refusal), offset_)});
  return answers;
}

std::vector<BrokerMessage> RemoteCommandDesk::Refuse(Refusal refusal, const std::string& id, const wxString& reason,
                                                     WallClock::time_point now) {
  ++refusals_[static_cast<std::size_t>(refusal)];
  std::vector<BrokerMessage> answers;
  // A command without an id cannot be answered by it; the event still tells.
  if (!id.empty()) answers.push_back({topics_.Ack(), AckPayload(id, false, reason, now, offset_)});
  answers.push_back({topics_.Events(), EventPayload(now, RefusedCommandText(id, reason), offset_)});
  return answers;
}

bool RemoteCommandDesk::Repeated(const std::string& id, WallClock::time_point now) {
  // An id older than the farthest expiry belongs to a command that can no
  // longer be in time: whatever comes with it now is a new command.
  while (!ids_.empty() && (ids_.front().second + std::chrono::hours(1) <= now || ids_.size() >= kRememberedIds)) {
    id_set_.erase(ids_.front().first);
    ids_.pop_front();
  }
  if (!id_set_.insert(id).second) return true;
  ids_.emplace_back(id, now);
  return false;
}

}  // namespace kolvane
