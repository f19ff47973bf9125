#pragma once
// KolvaneBoard's main window: every station on the broker, an output a row
// (BoardList), the link and the counts in the status bar, each station's
// chart on a double click (or View > Chart).
//
// Threads: the broker client has its own, whose listener (BoardInbox) only
// puts what it hears in the inbox; the window's thread takes it all on a
// timer, into the model, and redraws. Network.txt, the password and the
// files the charts save are read and written on threads aside. The window's
// thread never waits on the network or a file.
#include <wx/frame.h>
#include <wx/timer.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "board_inbox.h"
#include "board_list.h"
#include "board_model.h"
#include "broker_client.h"
#include "chart_frame.h"
#include "data_paths.h"
#include "io_file.h"
#include "network_settings.h"
#include "station_histories.h"

namespace kolvane {

class BoardDemo;

struct BoardServices {
  DataPaths paths;
  std::shared_ptr<IOFile> files;
  // Whether Network.txt is read at start, and the board connects as it says.
  bool read_network = true;
};

class KolvaneBoardFrame : public wxFrame {
 public:
  static constexpr int ID_LISTCTRL1 = wxID_HIGHEST + 800;
  static constexpr int ID_TIMER_REFRESH = wxID_HIGHEST + 801;
  static constexpr int ID_MENU_CHART = wxID_HIGHEST + 802;
  static constexpr int ID_MENU_NETWORK = wxID_HIGHEST + 803;
  static constexpr int ID_MENU_DEMO = wxID_HIGHEST + 804;
  // How often the window takes what came: a quarter of a second is quick
  // to the eye and costs nothing when nothing came.
  static constexpr int kRefreshMs = 250;

  KolvaneBoardFrame(wxWindow* parent, BoardServices services);
  ~KolvaneBoardFrame() override;

  // Connects to the broker these settings name (replacing any connection),
  // subscribed to the stations' status, heartbeat, readings and states
  // under their root topic; or says why it cannot.
  void Connect(const NetworkSettings& settings, const std::string& password);
  // A broker of its own on this machine, three simulated stations on it,
  // and the board connected to it; or the status bar says why not.
  void StartDemo();

  // Takes what the inbox holds into the model and redraws: the timer's tick.
  void TakeNews();
  // Opens (or raises) the chart of the row's station; false when it has no
  // readings yet.
  bool OpenChart(long row);

  // For tests and the demo.
  std::shared_ptr<BoardInbox> inbox() const { return inbox_; }
  BoardList* list() const { return list_; }
  const BoardModel& model() const { return *model_; }
  ChartFrame* chart(const std::string& station) const;
  // How many times the link's text changed in the status bar.
  int link_changes() const { return link_changes_; }
  bool demo_running() const { return demo_ != nullptr; }
  // The demo's broker's port; 0 without the demo.
  int demo_port() const;

 private:
  void OnQuit(wxCommandEvent& event);
  void OnRefreshTimer(wxTimerEvent& event);
  void OnChart(wxCommandEvent& event);
  void OnNetwork(wxCommandEvent& event);
  void OnDemo(wxCommandEvent& event);
  void OnActivated(wxListEvent& event);
  void ShowLink(const wxString& text);
  // Runs `job` on a thread of its own; what it hands back runs on the
  // window's thread, unless the window has gone by then.
  void RunAside(std::function<std::function<void()>()> job);
  void ReadNetworkAtStart();
  void Disconnect();

  BoardServices services_;
  std::shared_ptr<std::atomic<bool>> alive_;
  BoardList* list_;
  wxTimer refresh_timer_;
  std::unique_ptr<BrokerClient> client_;
  std::shared_ptr<BoardInbox> inbox_;
  std::unique_ptr<BoardModel> model_;
  wxString broker_text_;  // "host:port" of the broker connected to
  StationHistories histories_;
  std::map<std::string, ChartFrame*> charts_;
  // The settings the board connects with, once read; what the dialog opens on.
  std::optional<NetworkSettings> settings_;
  std::string password_;
  unsigned network_edits_ = 0;
  wxString link_text_;
  int link_changes_ = 0;
  std::unique_ptr<BoardDemo> demo_;
};

}  // namespace kolvane
