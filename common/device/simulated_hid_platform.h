#pragma once
// An in-memory HID bus: interfaces placed at member indexes, each optionally
// with a simulated supply behind it. Any call can be made to fail for a given
// member index, and the reports written are recorded (the most recent
// kSentRecordLimit of them, so a demo that runs for days does not grow), so
// tests can drive each branch of discovery and exchange and see what went out.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <deque>

#include "hid_platform.h"
#include "simulated_supply.h"

namespace kolvane {

class SimulatedHidPlatform : public HidPlatform {
 public:
  enum class Call {
    kHidClass,
    kOpenInterfaceSet,
    kEnumerateInterface,
    kGetInterfacePath,
    kOpenDevice,
    kGetAttributes,
    kGetProductString,
    kWriteReport,
    kReadReport,
    kCloseDevice,
    kReleaseInterfaceSet,
  };
  // Member index for the calls that concern no one interface.
  static constexpr int kAnyMember = -1;

  static constexpr std::size_t kSentRecordLimit = 256;

  struct SentReport {
    int member_index;
    Report report;
  };

  // Places an interface at `member_index`. Without a supply it answers nothing.
  void AddInterface(int member_index, std::u16string product,
                    std::shared_ptr<SimulatedSupply> supply = nullptr, std::string path = {});
  // Places a supply with the simulated product string; returns it.
  std::shared_ptr<SimulatedSupply> AddSupply(int member_index, unsigned load_kilo_ohm);
  // The interface leaves the bus: open handles on it fail from now on. A
  // watch hears that it went.
  void Unplug(int member_index);
  // The interface comes back at the same member index, path and identity,
  // as a device plugged in again: handles opened before stay dead. A watch
  // hears that it came.
  void Replug(int member_index);
  // The identity the interface reports (by default: no serial number, port
  // "1-<member index + 1>", interface 0).
  void SetIdentity(int member_index, DeviceIdentity identity);

  void FailAt(Call call, int member_index = kAnyMember);
  void ClearFailures() { failures_.clear(); }

  // Oldest first; at most kSentRecordLimit.
  const std::deque<SentReport>& sent() const { return sent_; }
  void ClearSent() { sent_.clear(); }
  int CallCount(Call call) const;
  int OpenHandleCount() const { return static_cast<int>(handles_.size()); }
  int HeldSetCount() const { return static_cast<int>(held_sets_.size()); }
  // Member index of an open handle, or -1.
  int MemberOf(DeviceHandleId device) const;

  HidClassId HidClass() override;
  InterfaceSetId OpenInterfaceSet(HidClassId hid_class) override;
  bool EnumerateInterface(InterfaceSetId set, HidClassId hid_class, int member_index) override;
  bool GetInterfacePath(InterfaceSetId set, int member_index,
                        char (&path)[kDevicePathCapacity]) override;
  DeviceHandleId OpenDevice(const char* path) override;
  bool GetAttributes(DeviceHandleId device) override;
  bool GetProductString(DeviceHandleId device, char16_t (&product)[kProductStringUnits]) override;
  int WriteReport(DeviceHandleId device, const Report& report) override;
  int ReadReport(DeviceHandleId device, Report& reply, int timeout_ms) override;
  void CloseDevice(DeviceHandleId device) override;
  void ReleaseInterfaceSet(InterfaceSetId set) override;
  DeviceIdentity GetIdentity(DeviceHandleId device) override;
  // Hears of Unplug and Replug, on the thread that calls them; one watch at
  // a time (a second takes the first one's place).
  std::unique_ptr<DeviceWatch> WatchDevices(DeviceChangeListener listener) override;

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
    std::shared_ptr<SimulatedSupply> supply;
    bool present = true;
    DeviceIdentity identity;
    int generation = 0;  // how many times it was plugged in again
  };
  struct Handle {
    int member_index;
    std::deque<Report> queued;  // replies ready to be read
    std::deque<Report> late;    // replies that arrive after the next wait
    int generation;             // the interface's, when this handle was opened
  };
  bool Gone(const Handle& handle);

  bool Fails(Call call, int member_index);
  Handle* Find(DeviceHandleId device);

  static constexpr HidClassId kSimulatedHidClass = 0x4D1E55A0;
  std::map<int, Interface> interfaces_;
  std::map<DeviceHandleId, Handle> handles_;
  std::set<InterfaceSetId> held_sets_;
  std::set<std::pair<Call, int>> failures_;
  std::map<Call, int> calls_;
  std::deque<SentReport> sent_;
  int next_handle_ = 1;
  int next_set_ = 1;
};

// The product string of every simulated supply.
extern const char16_t kSimulatedProduct[];

// Two simulated supplies at member indexes 0 and 1 with loads of 1000 and 2000
// kOhm, as the demo programs use them.
std::unique_ptr<SimulatedHidPlatform> MakeTwoSupplyBus();

}  // namespace kolvane
