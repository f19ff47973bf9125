/*
 * Runs a broker and other child programs for tests, and hands out loopback ports. The broker's
 * constructor only prepares: it picks the port and writes certificates, passwords, access list and
 * configuration into its temporary folder. Start then forks the process and polls the port until a
 * connection succeeds. Stop keeps folder and port, so a later Start runs with the same
 * configuration. Other programs go through the same Spawn, with their standard output on a pipe
 * that is searched for lines. A positive pid_ marks a child still to be killed and reaped.
 */
#include "test_broker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kolvane::testing {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return address;
}

bool Answers(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = Loopback(port);
  const bool answered = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(s);
  return answered;
}

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// Starts `argv` with its standard output into `out` (when not -1); the child
// is killed with the test, however the test ends (SIGKILL from CTest's
// time-out included), so no broker or station outlives it.
pid_t Spawn(const std::vector<std::string>& argv, int out) {
  // Built before the fork: in a process with several threads, the child may only make
  // async-signal-safe calls until execv, which rules out allocating.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // Linux sends this signal when the thread that forked ends, not just the process, so spawn from
  // a thread that outlives the child.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have died before prctl took effect, and then no signal would come; a changed
  // parent ID shows that.
  if (getppid() != parent) _exit(127);
  if (out >= 0) dup2(out, STDOUT_FILENO);
  execv(args[0], args.data());
  _exit(127);
}

}  // namespace

// Binding to port 0 lets the system choose; getsockname tells which port it chose. Closing the
// socket frees the port again, so nothing reserves it for the caller.
int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = Loopback(0);
  bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return ntohs(address.sin_port);
}

TestBroker::TestBroker(Setup setup) : port_(FreePort()) {
  Run("bash '" KOLVANE_TEST_SUPPORT_DIR "/make_test_certificates.sh' '" + folder_.path() + "'");
  std::string config =
      "per_listener_settings false\n"
      "allow_anonymous false\n"
      "persistence false\n"
      "user root\n"
      "log_dest file " + folder_ / "broker.log" + "\n"
      "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n"
      "listener " + std::to_string(port_) + " 127.0.0.1\n";
  if (setup.tls) {
    config += "cafile " + folder_ / "ca.crt" + "\ncertfile " + folder_ / "server.crt" + "\nkeyfile " +
              folder_ / "server.key" + "\n";
  }
  if (!setup.users.empty()) {
    const std::string passwords = folder_ / "passwords";
    // mosquitto_passwd without -c updates an existing file, so an empty one has to be there first.
    TempFolder::Write(passwords, "");
    for (const User& user : setup.users) {
      Run("mosquitto_passwd -b '" + passwords + "' '" + user.name + "' '" + user.password + "'");
    }
    config += "password_file " + passwords + "\n";
  }
  if (!setup.acl.empty()) {
    TempFolder::Write(folder_ / "acl", setup.acl);
    config += "acl_file " + folder_ / "acl" + "\n";
  }
  TempFolder::Write(folder_ / "mosquitto.conf", config);
}

// folder_ is destroyed after this body, so the broker has ended before its files are removed.
TestBroker::~TestBroker() { Stop(); }

bool TestBroker::Start() {
  if (pid_ > 0) return true;
  pid_ = Spawn({KOLVANE_MOSQUITTO, "-c", folder_ / "mosquitto.conf"}, -1);
  if (pid_ < 0) return false;
  for (int i = 0; i < 1000; ++i) {
    if (Answers(port_)) return true;
    int status = 0;
    // A broker that exits early, for instance over a bad configuration, ends the wait at once.
    // This call has also reaped it, so pid_ is cleared.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void TestBroker::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  for (int i = 0; i < 500 && waitpid(pid_, &status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (kill(pid_, 0) == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}

std::string TestBroker::Log() const { return TempFolder::Exists(folder_ / "broker.log") ? TempFolder::Read(folder_ / "broker.log") : ""; }

SilentListener::SilentListener() : socket_(socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in address = Loopback(0);
  bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // The system completes every connection into the backlog; none is read.
  listen(socket_, 16);
}

SilentListener::~SilentListener() { close(socket_); }

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return;
  fcntl(pipe_ends[0], F_SETFD, FD_CLOEXEC);
  pid_ = Spawn(argv, pipe_ends[1]);
  // With the parent's copy of the write end closed, read reports end of file once the child's side
  // is closed, instead of waiting out the bound.
  close(pipe_ends[1]);
  out_ = pipe_ends[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    // SIGKILL also ends a child stopped by Freeze, where SIGTERM would stay pending until it was
    // continued.
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (out_ >= 0) close(out_);
}

bool ChildProcess::WaitForLine(const std::string& line, std::chrono::milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  // heard_ is kept between calls and not trimmed, so a line that arrived during an earlier wait is
  // found at once. The newline makes sure the line is complete, even when it came in several
  // reads.
  while (heard_.find(line + "\n") == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || out_ < 0) return false;
    pollfd wanted{out_, POLLIN, 0};
    if (poll(&wanted, 1, static_cast<int>(left.count())) <= 0) return false;
    char bytes[256];
    const ssize_t n = read(out_, bytes, sizeof bytes);
    if (n <= 0) return false;
    heard_.append(bytes, static_cast<std::size_t>(n));
  }
  return true;
}

void ChildProcess::Freeze() {
  if (pid_ > 0) kill(pid_, SIGSTOP);
}

}  // namespace kolvane::testing
