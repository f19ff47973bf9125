#pragma once
// A real Mosquitto broker for a test: started on a free port of 127.0.0.1
// with a configuration made for the test (TLS with certificates made now,
// a password file made with mosquitto_passwd, an access list), stopped and
// started again at will, killed with the test.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace kolvane::testing {

class TestBroker {
 public:
  struct User {
    std::string name;
    std::string password;
  };
  struct Setup {
    bool tls = true;
    std::vector<User> users;
    // The access list's text ("user bench1\ntopic write kolvane/bench1/#\n").
    std::string acl;
  };

  explicit TestBroker(Setup setup);
  ~TestBroker();
  TestBroker(const TestBroker&) = delete;
  TestBroker& operator=(const TestBroker&) = delete;

  // Starts it and waits (at most 10 s) until it takes connections.
  bool Start();
  // Stops it (SIGTERM, then SIGKILL after 5 s) and waits for it to end.
  void Stop();
  bool Running() const { return pid_ > 0; }

  int port() const { return port_; }
  // The broker process while it runs (benches read its CPU time).
  pid_t pid() const { return pid_; }
  // The certificates (make_test_certificates.sh).
  std::string File(const std::string& name) const { return folder_ / name; }
  // What the broker logged.
  std::string Log() const;

 private:
  TempFolder folder_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// A port of 127.0.0.1 that nothing listens on now.
int FreePort();

// A TCP listener on 127.0.0.1 that takes every connection and never says a
// word, until it goes.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  int port() const { return port_; }

 private:
  int socket_ = -1;
  int port_ = 0;
};

// A program of the tests' own, run beside them: its output read line by
// line, frozen at will (SIGSTOP), killed with the object.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Waits at most `bound` for a line `line` on its standard output.
  bool WaitForLine(const std::string& line, std::chrono::milliseconds bound);
  void Freeze();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string heard_;
};

}  // namespace kolvane::testing
