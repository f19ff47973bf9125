#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/intl.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "local_broker.h"

namespace kolvane {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A port of 127.0.0.1 that nothing listens on now; 0 when none was given.
int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return 0;
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(s);
  return port;
}

bool Answers(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  const sockaddr_in address = Loopback(port);
  const bool answered = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(s);
  return answered;
}

bool Executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

}  // namespace

std::string LocalBroker::FindProgram() {
  if (Executable("/usr/sbin/mosquitto")) return "/usr/sbin/mosquitto";
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && Executable(folder + "/mosquitto")) return folder + "/mosquitto";
  }
  return std::string();
}

struct LocalBroker::Keeper {
  std::mutex mutex;
  std::condition_variable changed;
  enum class Stage { kStarting, kAnswers, kFailed } stage = Stage::kStarting;
  bool stop = false;
};

namespace {

// The keeper's thread: starts `program` on `config`, tells when it answers
// on `port` (or ended), waits to be told to stop, stops it and removes
// `folder`.
void Keep(const std::shared_ptr<LocalBroker::Keeper>& keeper, std::string program, std::string config,
          std::string folder, int port);

}  // namespace

std::shared_ptr<LocalBroker> LocalBroker::Start(wxString* problem) {
  const std::string program = FindProgram();
  if (program.empty()) {
    *problem = _("The demo needs a broker: no mosquitto was found on this machine");
    return nullptr;
  }
  std::string folder = (std::filesystem::temp_directory_path() / "kolvane-board-demo-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    *problem = _("The demo's broker could not have a folder for its configuration");
    return nullptr;
  }
  const int port = FreePort();
  const std::string config_path = folder + "/mosquitto.conf";
  std::ofstream config(config_path);
  // Anonymous clients are let in only because the listener is bound to the
  // loopback address: nothing off this machine can reach it.
  config << "listener " << port << " 127.0.0.1\n"
         << "allow_anonymous true\n"
         << "persistence false\n"
         << "log_dest none\n";
  // Started by root, Mosquitto becomes the user "mosquitto", and a process
  // that changes its user loses the parent-death signal that ends it with
  // the board: it stays root here (on loopback, with nothing to keep).
  if (geteuid() == 0) config << "user root\n";
  config.close();
  if (!config || port == 0) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    *problem = _("The demo's broker could not have its configuration written");
    return nullptr;
  }
  auto keeper = std::make_shared<Keeper>();
  try {
    std::thread(Keep, keeper, program, config_path, folder, port).detach();
  } catch (const std::system_error&) {
    *problem = _("The demo's broker could not be started: no thread could be had");
    return nullptr;
  }
  std::unique_lock<std::mutex> lock(keeper->mutex);
  keeper->changed.wait_for(lock, std::chrono::seconds(5), [&] { return keeper->stage != Keeper::Stage::kStarting; });
  if (keeper->stage == Keeper::Stage::kAnswers) return std::shared_ptr<LocalBroker>(new LocalBroker(keeper, port));
  keeper->stop = true;
  keeper->changed.notify_all();
  *problem = wxString::Format(_("The demo's broker (%s) did not start"), wxString::FromUTF8(program));
  return nullptr;
}

LocalBroker::~LocalBroker() {
  std::lock_guard<std::mutex> lock(keeper_->mutex);
  keeper_->stop = true;
  keeper_->changed.notify_all();
}

namespace {

void Keep(const std::shared_ptr<LocalBroker::Keeper>& keeper, std::string program, std::string config,
          std::string folder, int port) {
  using Stage = LocalBroker::Keeper::Stage;
  std::vector<std::string> args = {program, "-c", config};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only calls that are safe after a fork of a threaded process. The
    // broker gets SIGTERM when this thread ends, with the board or not.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  bool ended = pid < 0;
  bool answers = false;
  int status = 0;
  for (int i = 0; i < 500 && !ended && !answers; ++i) {
    answers = Answers(port);
    if (!answers) ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!answers && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  {
    std::unique_lock<std::mutex> lock(keeper->mutex);
    keeper->stage = answers ? Stage::kAnswers : Stage::kFailed;
    keeper->changed.notify_all();
    keeper->changed.wait(lock, [&] { return keeper->stop; });
  }
  if (!ended) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 100 && !ended; ++i) {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace

}  // namespace kolvane
