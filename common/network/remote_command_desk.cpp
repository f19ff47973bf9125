/*
 * Decides whether a message from the broker becomes a command to run, and builds the replies. Take
 * ends in one of two ways: a refusal with its answers ready to send, or a command in run with no
 * answers yet. For a command in run, Answer builds the reply once its outcome is known. Refusals
 * made in Take are counted by kind; Answer is const and counts nothing.
 */
#include "remote_command_desk.h"

#include <wx/intl.h>

#include <utility>

#include "station_payloads.h"

namespace kolvane {

wxString RefusedCommandText(const std::string& id, const wxString& reason) {
  return wxString::Format(_("Refused remote command %s: %s"), id.empty() ? wxString("(no id)") : wxString::FromUTF8(id),
                          reason);
}

// Without a memory given, the desk makes its own; one passed in can outlive this object and keep
// the ids taken.
RemoteCommandDesk::RemoteCommandDesk(StationTopics topics, UtcOffset offset, std::shared_ptr<CommandIdMemory> ids)
    : topics_(std::move(topics)),
      offset_(std::move(offset)),
      ids_(ids ? std::move(ids) : std::make_shared<CommandIdMemory>()) {}

RemoteCommandDesk::Verdict RemoteCommandDesk::Take(const std::string& topic, const std::string& payload, bool retained,
                                                   WallClock::time_point now) {
  CommandReading reading = ReadRemoteCommand(topic, payload, topics_, now, offset_);
  Verdict verdict;
  if (!reading.command) {
    verdict.answers = Refuse(reading.refusal, reading.id, reading.reason, now);
    return verdict;
  }
  const RemoteCommand& command = *reading.command;
  // A Stop skips both checks, so a retained or repeated one is taken again and uses no room in the
  // id memory.
  if (command.op != RemoteOp::kStop) {
    // Checked before the id is taken: a retained command must not use up its id, or a fresh one
    // with the same id could be refused as repeated.
    if (retained) {
      verdict.answers = Refuse(Refusal::kRetained, command.id,
                               _("kept by the broker from before (retained); a command must be sent anew"), now);
      return verdict;
    }
    // Read in time, so its expiry is ahead: the id is kept until then.
    switch (ids_->Take(command.id, command.expires, now)) {
      case CommandIdMemory::Taken::kNew: break;
      case CommandIdMemory::Taken::kRepeated:
        verdict.answers = Refuse(Refusal::kRepeated, command.id, _("this id was taken already"), now);
        return verdict;
      case CommandIdMemory::Taken::kFull:
        verdict.answers = Refuse(Refusal::kIdMemoryFull, command.id,
                                 _("too many commands in time: the station's memory of ids is full until some "
                                   "expire; send it again later"),
                                 now);
        return verdict;
    }
  }
  ++taken_;
  // Moved last: command refers into reading, so it must not be read after this.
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
  // An accepted command yields at most its ack; a refused one also gives an event, which is the
  // sole trace when there is no id.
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

}  // namespace kolvane
