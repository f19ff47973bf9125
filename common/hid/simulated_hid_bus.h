#pragma once
// An in-memory HID bus: interfaces placed at member indexes (the system's
// order of enumeration), each optionally with a simulated device behind it.
// Any step can be made to fail for a given member index, and the reports
// written are recorded (the most recent kSentRecordLimit of them, so a demo
// that runs for days does not grow), so tests can drive each branch of
// discovery and exchange and see what went out.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "hid_bus.h"

namespace kolvane {

// What sits behind a simulated interface: it takes each report written to
// the interface and says what comes back.
class SimulatedEndpoint {
 public:
  struct Response {
    bool replies = false;
    bool late = false;  // the reply comes only once the reader stopped waiting
    HidReport reply{};
  };
  virtual ~SimulatedEndpoint() = default;
  virtual Response Take(const HidReport& report) = 0;
};

class SimulatedHidBus : public HidBus {
 public:
  // The steps that can be made to fail, and what a failure does.
  enum class Call {
    kEnumerate,         // no list at all
    kList,              // the interface is left out of the list
    kGetPath,           // listed without its path
    kOpen,              // Open fails
    kGetAttributes,     // listed without its attributes
    kGetProductString,  // listed without its product string
    kWrite,             // Write fails
    kWriteShort,        // Write takes all but the last byte, and nothing reaches the device
    kWriteNotEnded,     // Write does not end in time, yet the report reaches the device: the
                        // handle is stuck from then on
    kRead,              // Read fails
    kClose,             // only counted: closing cannot fail
  };
  // Member index for the steps that concern no one interface.
  static constexpr int kAnyMember = -1;

  static constexpr std::size_t kSentRecordLimit = 256;

  struct SentReport {
    int member_index;
    HidReport report;
  };

  // Places an interface at `member_index`. Without an endpoint it answers
  // nothing. Its path is "/dev/sim/hidraw<member index>" unless given.
  void AddInterface(int member_index, std::u16string product,
                    std::shared_ptr<SimulatedEndpoint> endpoint = nullptr, std::string path = {});
  // The interface leaves the bus: open devices on it fail from now on. A
  // watch hears that it went.
  void Unplug(int member_index);
  // The interface comes back at the same member index, path and identity,
  // as a device plugged in again: devices opened before stay dead. A watch
  // hears that it came.
  void Replug(int member_index);
  // What enumeration tells of the interface's USB device (by default: no
  // serial number, port "1-<member index + 1>", interface 0).
  void SetIdentity(int member_index, std::string serial_number, std::string port, int interface_number);

  // Runs `change` on the endpoint at `member_index`, if it has one, under the
  // lock the endpoint takes its reports under: a demo's supply whose load
  // changes while it is being read.
  void ChangeEndpoint(int member_index, const std::function<void(SimulatedEndpoint&)>& change);

  // Runs `step` once, right after the next enumeration has made its list
  // (and off the bus's lock): an interface that comes or goes just then.
  void AfterNextList(std::function<void()> step);

  void FailAt(Call call, int member_index = kAnyMember);
  void ClearFailures();

  // Oldest first; at most kSentRecordLimit.
  std::deque<SentReport> sent() const;
  void ClearSent();
  int CallCount(Call call) const;
  int OpenHandleCount() const;

  bool Enumerate(std::vector<HidDeviceInfo>& found) override;
  HidDevice Open(const std::string& path) override;
  int Write(HidDevice device, const HidReport& report, int timeout_ms) override;
  int Read(HidDevice device, HidReport& report, int timeout_ms) override;
  void Close(HidDevice device) override;
  // Hears of Unplug and Replug, on the thread that calls them; one watch at
  // a time (a second takes the first one's place).
  std::unique_ptr<DeviceWatch> Watch(DeviceChangeListener listener) override;

 private:
  // The listener of the live watch, shared with it: the watch may be
  // destroyed on another thread than the one that plugs.
  struct Watchers {
    std::mutex mutex;
    DeviceChangeListener listener;
    int watch = 0;  // which watch the listener is
  };
  void Tell(DeviceChange::Kind kind, int member_index);
  std::shared_ptr<Watchers> watchers_ = std::make_shared<Watchers>();

  struct Interface {
    std::u16string product;
    std::string path;
    std::shared_ptr<SimulatedEndpoint> endpoint;
    bool present = true;
    std::string serial_number;
    std::string port;
    int interface_number = 0;
    int generation = 0;  // how many times it was plugged in again
  };
  struct Handle {
    int member_index;
    std::deque<HidReport> queued;  // replies ready to be read
    std::deque<HidReport> late;    // replies that arrive after the next wait
    int generation;                // the interface's, when this handle was opened
    bool stuck = false;            // a write on it did not end
  };
  bool List(std::vector<HidDeviceInfo>& found);
  bool Gone(const Handle& handle);
  bool Fails(Call call, int member_index);
  Handle* Find(HidDevice device);

  // Every call, from any thread, one at a time; an endpoint takes its
  // reports under it too.
  mutable std::mutex mutex_;
  std::map<int, Interface> interfaces_;
  std::function<void()> after_next_list_;
  std::map<HidDevice, Handle> handles_;
  std::set<std::pair<Call, int>> failures_;
  std::map<Call, int> calls_;
  std::deque<SentReport> sent_;
  HidDevice next_handle_ = 1;
};

}  // namespace kolvane
