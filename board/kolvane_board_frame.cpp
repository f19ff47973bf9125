/*
 * Brings the broker's messages, the table, the charts and the network settings together on the
 * window's thread. Connect starts a client on a fresh inbox and model; each timer tick then runs
 * TakeNews, which passes the messages through the model to the histories, the open charts and the
 * list. Slow jobs go through RunAside, and what they hand back changes the members. Such answers
 * can come late or out of order, so settings_, demo_ and network_edits_ tell which of them still
 * count.
 */
#include "kolvane_board_frame.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "board_row_text.h"
#include "broker_options.h"
#include "demo_stations.h"
#include "local_broker.h"
#include "network_at_start.h"
#include "network_dialog.h"
#include "replace_file_aside.h"

namespace kolvane {

// The demo: a broker of its own and the stations publishing on it, stopped
// with the board.
class BoardDemo {
 public:
  // The port is asked of broker_, as the parameter is empty once moved from. This needs broker_
  // declared, and so initialised, before stations_.
  BoardDemo(std::shared_ptr<LocalBroker> broker, const std::string& root)
      : broker_(std::move(broker)), stations_("127.0.0.1", broker_->port(), root) {}
  int port() const { return broker_->port(); }

 private:
  std::shared_ptr<LocalBroker> broker_;
  DemoStations stations_;  // stopped before the broker goes
};

namespace {

// The demo's stations publish under this root, on a broker of their own.
constexpr char kDemoRoot[] = "kolvane";

// What the board subscribes to under `root`: not the protection, the events
// or the influx lines, which it does not show.
std::vector<std::string> BoardSubscriptions(const std::string& root) {
  // Each + stands for exactly one topic level: under kolvane, the third pattern takes
  // kolvane/a/output/1/reading but not kolvane/a/reading.
  return {root + "/+/status", root + "/+/heartbeat", root + "/+/output/+/reading", root + "/+/output/+/state"};
}

}  // namespace

// The inbox and the model are made here although Connect replaces both: TakeNews uses them
// unchecked, and the timer can tick before there is a connection.
KolvaneBoardFrame::KolvaneBoardFrame(wxWindow* parent, BoardServices services)
    : wxFrame(parent, wxID_ANY, _("KolvaneBoard"), wxDefaultPosition, wxDefaultSize),
      services_(std::move(services)),
      alive_(std::make_shared<std::atomic<bool>>(true)),
      inbox_(std::make_shared<BoardInbox>()),
      model_(std::make_unique<BoardModel>(kDemoRoot)) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  list_ = new BoardList(this, ID_LISTCTRL1);
  list_->SetName("ID_LISTCTRL1");
  sizer->Add(list_, 1, wxEXPAND);
  SetSizer(sizer);

  auto* file = new wxMenu();
  file->Append(wxID_EXIT, _("&Quit\tCtrl+Q"), _("Quit KolvaneBoard"));
  auto* view = new wxMenu();
  view->Append(ID_MENU_CHART, _("&Chart\tCtrl+T"), _("The chart of the chosen station's readings"));
  auto* network = new wxMenu();
  network->Append(ID_MENU_NETWORK, _("Network settings...\tCtrl+N"), _("The broker the board shows the stations of"));
  auto* demo = new wxMenu();
  demo->Append(ID_MENU_DEMO, _("Start &demo"),
               _("A broker of the board's own on this machine, with three simulated stations"));
  auto* bar = new wxMenuBar();
  bar->Append(file, _("&File"));
  bar->Append(view, _("&View"));
  bar->Append(network, _("&Network"));
  bar->Append(demo, _("&Demo"));
  SetMenuBar(bar);

  wxStatusBar* status = CreateStatusBar(2);
  const int widths[2] = {-1, -1};
  status->SetStatusWidths(2, widths);
  status->SetName("ID_STATUSBAR1");

  Bind(wxEVT_MENU, &KolvaneBoardFrame::OnQuit, this, wxID_EXIT);
  Bind(wxEVT_MENU, &KolvaneBoardFrame::OnChart, this, ID_MENU_CHART);
  Bind(wxEVT_MENU, &KolvaneBoardFrame::OnNetwork, this, ID_MENU_NETWORK);
  Bind(wxEVT_MENU, &KolvaneBoardFrame::OnDemo, this, ID_MENU_DEMO);
  list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, &KolvaneBoardFrame::OnActivated, this);
  refresh_timer_.SetOwner(this, ID_TIMER_REFRESH);
  Bind(wxEVT_TIMER, &KolvaneBoardFrame::OnRefreshTimer, this, ID_TIMER_REFRESH);

  SetClientSize(FromDIP(wxSize(900, 420)));
  SetStatusText(BoardCountsText(BoardCounts()), 1);
  refresh_timer_.Start(kRefreshMs, wxTIMER_CONTINUOUS);
  if (services_.read_network) ReadNetworkAtStart();
}

// The flag goes down first: closures still queued by RunAside hold a share of it and do nothing
// once it is false. They run on this same thread, so the frame cannot go between their check and
// their work. The client is stopped before the demo's broker is let go.
KolvaneBoardFrame::~KolvaneBoardFrame() {
  *alive_ = false;
  refresh_timer_.Stop();
  Disconnect();
  demo_.reset();
}

void KolvaneBoardFrame::Disconnect() {
  // Returns at once: the client's thread ends by itself, and tells nothing
  // more after this.
  if (client_) client_->Stop({}, std::chrono::milliseconds(0));
  client_.reset();
}

// The job itself must not touch the frame, which may be destroyed while it runs; members belong in
// the closure it returns. The flag is captured as a shared pointer because the detached thread can
// outlive the frame. An empty closure means there is nothing to do afterwards. If the thread
// cannot be started, the job does not run at all.
void KolvaneBoardFrame::RunAside(std::function<std::function<void()>()> job) {
  try {
    std::thread([job = std::move(job), alive = alive_] {
      std::function<void()> then = job();
      if (wxTheApp) {
        wxTheApp->CallAfter([alive, then = std::move(then)] {
          if (*alive && then) then();
        });
      }
    }).detach();
  } catch (const std::system_error&) {
    ShowLink(_("No thread could be had for the network settings"));
  }
}

void KolvaneBoardFrame::ReadNetworkAtStart() {
  // Taken here and captured by value, as the files and the path are, so that the job needs nothing
  // of the frame.
  const std::string host_name = wxGetHostName().utf8_string();
  RunAside([this, files = services_.files, path = services_.paths.NetworkFile(),
            host_name]() -> std::function<void()> {
    // The namespace is spelled out because the plain name would find this member function.
    NetworkAtStart got = kolvane::ReadNetworkAtStart(*files, path, host_name);
    return [this, got = std::move(got)] {
      if (settings_) return;  // the dialog has said what holds
      settings_ = got.settings;
      password_ = got.password;
      // With the demo running the settings are kept for the dialog, but the board stays on the
      // demo's broker.
      if (!demo_) Connect(got.settings, got.password);
      if (!got.problems.empty()) {
        wxString joined;
        for (const wxString& problem : got.problems) joined += (joined.empty() ? "" : "; ") + problem;
        ShowLink(joined);
      }
    };
  });
}

void KolvaneBoardFrame::Connect(const NetworkSettings& settings, const std::string& password) {
  Disconnect();
  // A board needs no station name of its own: it publishes nothing.
  NetworkSettings checked = settings;
  // These two values serve the check alone: the client's options are built from the settings as
  // they came.
  checked.station = "board";
  checked.remote_commands = false;
  // The inbox and the model start again: what was heard belongs to the
  // broker before.
  inbox_ = std::make_shared<BoardInbox>();
  model_ = std::make_unique<BoardModel>(settings.root_topic);
  const wxString problem = NetworkSettingsProblem(checked);
  if (!problem.empty()) {
    ShowLink(wxString::Format(_("Not connected: %s (Network, Network settings...)"), problem));
    // Shows the new, empty model at once; the old broker's rows would otherwise stay until the
    // next tick.
    TakeNews();
    return;
  }
  broker_text_ = wxString::Format("%s:%d", wxString::FromUTF8(settings.host), settings.port);
  BrokerClient::Options options =
      BrokerOptionsFor(settings, password, "kolvane-board-" + StationNameFrom(wxGetHostName().utf8_string()) + "-" +
                                         std::to_string(wxGetProcessId()));
  options.subscriptions = BoardSubscriptions(settings.root_topic);
  client_ = std::make_unique<BrokerClient>(std::move(options), inbox_);
  // Said before TakeNews, since the client may already have put news in the inbox: the other way
  // round, this text could cover a later "Connected".
  ShowLink(wxString::Format(_("Connecting to %s"), broker_text_));
  TakeNews();
}

// A text equal to the last one is neither written nor counted. Code that writes something else
// into the first pane therefore clears link_text_, or the same link text coming again would be
// skipped and the other message would stay.
void KolvaneBoardFrame::ShowLink(const wxString& text) {
  if (text == link_text_) return;
  link_text_ = text;
  ++link_changes_;
  SetStatusText(text, 0);
}

void KolvaneBoardFrame::TakeNews() {
  BoardInbox::Taken taken = inbox_->Take();
  for (const LinkNews& news : taken.links) {
    if (news.link == BrokerClient::Link::kConnected) {
      ShowLink(wxString::Format(_("Connected to %s"), broker_text_));
    } else {
      ShowLink(news.text);
    }
  }
  // Gathers the stations first, so that a chart is told once per tick: 40 readings of one station
  // make one ReadingsChanged.
  std::map<std::string, bool> charted;
  for (const InboxMessage& message : taken.messages) {
    const std::optional<StationReading> reading =
        model_->Take(message.topic, message.payload, message.retained, message.came);
    if (!reading) continue;
    // Kept whether or not a chart is open, so one opened later has the earlier readings too.
    histories_.Add(reading->station, reading->channel, reading->reading);
    charted[reading->station] = true;
  }
  for (const auto& [station, yes] : charted) {
    if (ChartFrame* open = chart(station)) open->ReadingsChanged();
  }
  // One moment serves both calls, so the rows and the counts are judged at the same time.
  const BoardMoment now = BoardNow();
  list_->ShowRows(model_->Rows(now));
  BoardCounts counts = model_->Counts(now);
  counts.lost = taken.dropped;
  const wxString counts_text = BoardCountsText(counts);
  if (GetStatusBar()->GetStatusText(1) != counts_text) SetStatusText(counts_text, 1);
}

ChartFrame* KolvaneBoardFrame::chart(const std::string& station) const {
  const auto found = charts_.find(station);
  return found == charts_.end() ? nullptr : found->second;
}

bool KolvaneBoardFrame::OpenChart(long row) {
  if (row < 0 || row >= static_cast<long>(list_->rows().size())) return false;
  const std::string station = list_->rows()[row].station;
  const ReadingHistory* history = histories_.Find(station);
  if (!history) {
    SetStatusText(wxString::Format(_("No readings from %s yet"), wxString::FromUTF8(station)), 0);
    link_text_.clear();
    return false;
  }
  ChartFrame* open = chart(station);
  if (!open) {
    open = new ChartFrame(this, wxString::Format(_("Chart: %s"), wxString::FromUTF8(station)), *history,
                          [this](const wxString& path, ChartFrame::MakeBytes make) {
                            // Made and written on a thread of its own: a share may stall.
                            if (!ReplaceFileAside(services_.files, MakeFixedPath(path), std::move(make))) {
                              SetStatusText(_("Not saved: no thread could be had"), 0);
                              link_text_.clear();
                            }
                          });
    // The entry must go with the window: TakeNews and OpenChart would otherwise use a pointer to a
    // destroyed chart. Skip lets wx's own close handler run, which destroys it.
    open->Bind(wxEVT_CLOSE_WINDOW, [this, station](wxCloseEvent& event) {
      charts_.erase(station);
      event.Skip();  // the chart window goes
    });
    charts_[station] = open;
  }
  open->Show();
  open->Raise();
  return true;
}

void KolvaneBoardFrame::OnQuit(wxCommandEvent&) { Close(true); }

void KolvaneBoardFrame::OnRefreshTimer(wxTimerEvent&) { TakeNews(); }

void KolvaneBoardFrame::OnChart(wxCommandEvent&) {
  // OpenChart has already said so when the station has no readings; this message is for the case
  // where no row is chosen.
  if (!OpenChart(list_->ChosenRow()) && list_->ChosenRow() < 0) {
    SetStatusText(_("Choose a station's row first"), 0);
    link_text_.clear();
  }
}

void KolvaneBoardFrame::OnActivated(wxListEvent& event) { OpenChart(event.GetIndex()); }

void KolvaneBoardFrame::OnNetwork(wxCommandEvent&) {
  const NetworkSettings before = settings_ ? *settings_ : DefaultNetworkSettings(wxGetHostName().utf8_string());
  const std::optional<NetworkEdit> edit = NetworkDialog::Edit(this, before, !password_.empty());
  if (!edit) return;
  // Set before the password is known, so that a reading of Network.txt that ends later finds
  // settings here and gives way.
  settings_ = edit->settings;
  if (demo_) {
    demo_.reset();
    SetTitle(_("KolvaneBoard"));
  }
  // Two quick OKs get, say, 1 and 2. If the first one's password comes last, 1 no longer equals
  // network_edits_ and the answer is dropped. Starting the demo raises the number too.
  const unsigned edit_number = ++network_edits_;
  ReplaceFileAside(services_.files, services_.paths.NetworkFile(),
                   [settings = edit->settings] { return FormatNetworkFile(settings); });
  RunAside([this, edit = *edit, before, edit_number]() -> std::function<void()> {
    wxString problem;
    const std::string password = PasswordAfterEdit(edit, before, &problem);
    return [this, settings = edit.settings, password, problem, edit_number] {
      if (edit_number != network_edits_) return;  // a later OK has said what holds
      password_ = password;
      Connect(settings, password);
      // Comes after Connect, whose own link text would otherwise replace it.
      if (!problem.empty()) ShowLink(problem);
    };
  });
}

int KolvaneBoardFrame::demo_port() const { return demo_ ? demo_->port() : 0; }

void KolvaneBoardFrame::OnDemo(wxCommandEvent&) { StartDemo(); }

void KolvaneBoardFrame::StartDemo() {
  if (demo_) return;
  ShowLink(_("Starting the demo's broker..."));
  RunAside([this]() -> std::function<void()> {
    wxString problem;
    std::shared_ptr<LocalBroker> broker = LocalBroker::Start(&problem);
    if (!broker) return [this, problem] { ShowLink(problem); };
    return [this, broker] {
      // Asked again because a second click before the first broker is up passes the check above as
      // well; the later broker is then let go with its closure.
      if (demo_) return;
      demo_ = std::make_unique<BoardDemo>(broker, kDemoRoot);
      // Not kept as the board's settings: the Network dialog goes on
      // showing Network.txt's, and never saves the demo's broker there.
      NetworkSettings settings = DefaultNetworkSettings("board");
      settings.host = "127.0.0.1";
      settings.port = demo_->port();
      settings.tls = false;
      settings.root_topic = kDemoRoot;
      settings.keep_alive_seconds = DemoStations::kKeepAliveSeconds;
      ++network_edits_;  // a password still on its way is not for this broker
      Connect(settings, std::string());
      // As the demo programs say it: a simulated reading never passes for a real one.
      SetTitle(_("KolvaneBoard (simulated)"));
    };
  });
}

}  // namespace kolvane
