#pragma once
// A broker of the program's own on this machine, for the board's demo: the
// system's Mosquitto, started on a free port of 127.0.0.1 with a
// configuration made for it in a folder of its own, stopped when the object
// goes. Where no broker program is found (Windows as shipped), nothing is
// started and the caller is told so.
#include <wx/string.h>

#include <memory>
#include <string>
#include <utility>

namespace kolvane {

class LocalBroker {
 public:
  // Starts the broker and waits (at most 5 s) until it takes connections:
  // call it on a thread aside. Null, and `problem` says why, when it could
  // not.
  static std::shared_ptr<LocalBroker> Start(wxString* problem);
  // The broker is stopped (SIGTERM, then SIGKILL after 1 s) and its folder
  // removed by the thread that keeps it; returns at once.
  ~LocalBroker();
  LocalBroker(const LocalBroker&) = delete;
  LocalBroker& operator=(const LocalBroker&) = delete;

  int port() const { return port_; }

  // The broker program: /usr/sbin/mosquitto, else mosquitto on PATH; empty
  // when there is none.
  static std::string FindProgram();

  // What the thread that starts the broker, stays while it runs and stops
  // it shares with this; each system's own. Linux ends the broker when
  // that thread ends (its parent-death signal), so the broker does not
  // outlive a board that was killed.
  struct Keeper;

 private:
  LocalBroker(std::shared_ptr<Keeper> keeper, int port) : keeper_(std::move(keeper)), port_(port) {}
  std::shared_ptr<Keeper> keeper_;
  int port_ = 0;
};

}  // namespace kolvane
