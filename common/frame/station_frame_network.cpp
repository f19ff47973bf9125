// The frame's network: the broker's publisher, Network.txt and the broker's
// password, and the Network dialog. Network.txt and the password are read,
// and the password kept, on a thread of their own for each job (a home
// folder on a slow share, the system's credential store), never on the
// files' thread, where a settings file's 'C' would wait behind them; the
// window only hands over and takes back. Network.txt is saved as the other
// files are (Station::Save).
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <chrono>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "network_at_start.h"
#include "network_dialog.h"
#include "network_settings.h"
#include "remote_command.h"
#include "station_frame.h"
#include "station_publisher.h"
#include "window_mail.h"

namespace kolvane {
namespace {

// How long quitting waits for the broker to take the station's "offline".
constexpr std::chrono::milliseconds kOfflineBound{300};

// Runs `job` on a thread of its own, left to end by itself; it holds copies
// and posts its result back through a WindowMail. False when no thread
// could be had.
bool RunAside(std::function<void()> job) {
  try {
    std::thread(std::move(job)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

wxString Joined(const std::vector<wxString>& texts) {
  wxString joined;
  for (const wxString& text : texts) joined += (joined.empty() ? "" : "; ") + text;
  return joined;
}

}  // namespace

void StationFrame::StartNetwork() {
  // The client tells nothing once stopped (StopNetwork), so the frame is here.
  publisher_ = std::make_shared<StationPublisher>(
      [this](BrokerClient::Link, const wxString& text) { Post([this, text] { ShowStatus(text); }); },
      [this](const RemoteCommand& command) {
        // A Stop from any source from now on overtakes it, as it does a
        // Go or Set already queued for the supplies.
        const std::uint64_t stops_seen = station_.StopsAsked();
        Post([this, command, stops_seen] { RunRemoteCommand(command, stops_seen); });
      });
  station_.AddListener(publisher_);
  network_mail_ = std::make_shared<WindowMail>(this, [this](std::function<void()> call) { Post(std::move(call)); });

  const std::string host_name = wxGetHostName().utf8_string();
  const bool queued =
      RunAside([this, files = files_, path = station_.paths().NetworkFile(), host_name, mail = network_mail_] {
        NetworkAtStart got = ReadNetworkAtStart(*files, path, host_name);
        mail->Send([this, got = std::move(got)](StationWindow&) {
          network_ = std::make_shared<NetworkSettings>(got.settings);
          broker_password_ = got.password;
          ConfigurePublisher(got.settings, got.password);
          std::vector<wxString> problems = got.problems;
          if (got.settings.publish && !NetworkSettingsProblem(got.settings).empty()) {
            problems.push_back(wxString::Format(_("Not publishing: %s"), NetworkSettingsProblem(got.settings)));
          }
          if (!problems.empty()) ShowStatus(Joined(problems));
        });
      });
  // Not publishing, and the dialog opens on the defaults.
  if (!queued) network_ = std::make_shared<NetworkSettings>(DefaultNetworkSettings(host_name));
}

void StationFrame::StopNetwork() {
  network_mail_->Detach();
  publisher_->Stop(kOfflineBound);
}

void StationFrame::InstallNetworkMenu() {
  wxMenuBar* bar = GetMenuBar();
  if (!bar) return;
  auto* network = new wxMenu();
  network->Append(kNetworkMenuId, _("Network settings...\tCtrl+N"),
                  _("Publish this station's readings, states and events to a broker"));
  bar->Insert(bar->GetMenuCount() - 1, network, _("&Network"));
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { EditNetwork(); }, kNetworkMenuId);
}

void StationFrame::EditNetwork() {
  if (!network_) {
    ShowStatus(_("The network settings are being read; try again in a moment"));
    return;
  }
  const std::optional<NetworkEdit> edit = NetworkDialog::Edit(this, *network_, !broker_password_.empty());
  if (!edit) return;
  const NetworkSettings settings = edit->settings;
  const NetworkSettings before = *network_;
  network_ = std::make_shared<NetworkSettings>(settings);
  station_.Save(station_.paths().NetworkFile().text, [settings] { return FormatNetworkFile(settings); });

  // The password kept for the same user at the same broker is used as it
  // is; any other change of it is made, or read, on the files' thread, and
  // the publisher configured once that is done.
  const unsigned edit_number = ++network_edits_;
  const bool same_key = PasswordKey(settings) == PasswordKey(before);
  if (edit->password_action == PasswordAction::kKeep && same_key) {
    ConfigurePublisher(settings, broker_password_);
    return;
  }
  const bool queued = RunAside([this, mail = network_mail_, edit = *edit, before, edit_number] {
    wxString problem;
    const std::string password = PasswordAfterEdit(edit, before, &problem);
    mail->Send([this, settings = edit.settings, password, problem, edit_number](StationWindow&) {
      if (!problem.empty()) ShowStatus(problem);
      if (edit_number != network_edits_) return;  // a later OK has said what holds
      broker_password_ = password;
      ConfigurePublisher(settings, password);
    });
  });
  if (!queued) {
    ShowStatus(_("Could not keep the broker's password: no thread could be had"));
    ConfigurePublisher(settings, edit->password_action == PasswordAction::kReplace ? edit->password : std::string());
  }
}

void StationFrame::ConfigurePublisher(const NetworkSettings& settings, const std::string& password) {
  publisher_->Configure(settings, password);
  const bool commands_on = publisher_->Publishing() && settings.remote_commands;
  if (plain_title_.empty()) {
    if (!commands_on) return;
    plain_title_ = GetTitle();
  }
  SetTitle(commands_on ? wxString::Format(_("%s - Remote commands are on"), plain_title_) : plain_title_);
}

void StationFrame::RunRemoteCommand(const RemoteCommand& command, std::uint64_t stops_seen) {
  std::optional<wxString> refusal = TooLate(command, WallClock::now());
  if (!refusal && command.op != RemoteOp::kStop && !(network_ && network_->publish && network_->remote_commands)) {
    refusal = _("remote commands were turned off");
  }
  if (refusal) {
    publisher_->Answer(command, refusal);
    return;
  }
  const wxString id = wxString::FromUTF8(command.id);
  const wxString name = wxString::Format(_("Remote command %s"), id.empty() ? wxString("(no id)") : id);
  const wxString output = wxString::Format("HV %d", command.channel + 1);
  const Station::AskedElsewhere asked{stops_seen, command.expires, name};
  wxString done;
  switch (command.op) {
    case RemoteOp::kStop:
      station_.Stop();
      done = _("Stop");
      break;
    case RemoteOp::kGo:
      station_.GoAskedElsewhere(asked);
      done = _("Go");
      break;
    case RemoteOp::kSet:
      station_.SetOutputAskedElsewhere(command.channel, command.volts, command.positive, asked);
      done = wxString::Format(_("Set %s to %d V, %s"), output, static_cast<int>(command.volts),
                              command.positive ? _("positive") : _("negative"));
      break;
    case RemoteOp::kAcknowledge:
      station_.AcknowledgeTrip(command.channel);
      done = wxString::Format(_("Acknowledge %s trip"), output);
      break;
  }
  // In the event log like every other source's commands, as it goes to the
  // supplies. There a Stop asked for since it came, or its expiry passing
  // on the way, keeps a Go or Set from running, and protection judges it
  // as any other: each said in the event log too.
  station_.NoteEvent(wxString::Format(_("%s: %s"), name, done));
  publisher_->Answer(command, std::nullopt);
}

}  // namespace kolvane
