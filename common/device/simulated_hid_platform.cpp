/*
 * An in-memory HID bus that answers the platform calls without hardware. Interfaces sit in a map
 * by member index; opening one by path yields a handle with its own reply queues. A written report
 * goes straight to the interface's supply, and the supply's answer waits on that handle until a
 * read takes it. Most calls pass through one bookkeeping step that counts them and applies planned
 * failures, while unplugging and replugging change the map and tell the current watcher.
 */
#include "simulated_hid_platform.h"

#include <cstring>

namespace kolvane {

// Begins with the prefix by which the device link knows a supply, so what AddSupply makes is found
// as a channel.
const char16_t kSimulatedProduct[] = u"KORV QTX: TORAN5200 SIM";

// A null supply makes an interface that accepts reports and never replies. An empty path is filled
// from the index: member 1 gets /dev/sim/hidraw1.
void SimulatedHidPlatform::AddInterface(int member_index, std::u16string product,
                                        std::shared_ptr<SimulatedSupply> supply,
                                        std::string path) {
  if (path.empty()) path = "/dev/sim/hidraw" + std::to_string(member_index);
  DeviceIdentity identity;
  // With no serial number set, SameOutput compares port and interface number, so each index needs
  // its own port: member 0 gets "1-1", member 1 gets "1-2".
  identity.port = "1-" + std::to_string(member_index + 1);
  identity.interface_number = 0;
  interfaces_[member_index] = Interface{std::move(product), std::move(path), std::move(supply), true, identity};
}

std::shared_ptr<SimulatedSupply> SimulatedHidPlatform::AddSupply(int member_index,
                                                                 unsigned load_kilo_ohm) {
  auto supply = std::make_shared<SimulatedSupply>(load_kilo_ohm);
  AddInterface(member_index, kSimulatedProduct, supply);
  return supply;
}

// The entry stays in the map, so Replug brings back the same path, identity and supply.
void SimulatedHidPlatform::Unplug(int member_index) {
  auto it = interfaces_.find(member_index);
  if (it == interfaces_.end()) return;
  it->second.present = false;
  Tell(DeviceChange::Kind::kGone, member_index);
}

void SimulatedHidPlatform::Replug(int member_index) {
  auto it = interfaces_.find(member_index);
  if (it == interfaces_.end()) return;
  it->second.present = true;
  ++it->second.generation;  // handles from before stay dead
  Tell(DeviceChange::Kind::kArrived, member_index);
}

// The listener runs on the caller's thread with the watcher mutex held, so it must not start or
// end a watch itself: both take the same mutex.
void SimulatedHidPlatform::Tell(DeviceChange::Kind kind, int member_index) {
  const DeviceChange change{kind, interfaces_[member_index].path};
  std::lock_guard<std::mutex> lock(watchers_->mutex);
  if (watchers_->listener) watchers_->listener(change);
}

namespace {

class SimulatedWatch : public DeviceWatch {
 public:
  explicit SimulatedWatch(std::function<void()> end) : end_(std::move(end)) {}
  ~SimulatedWatch() override { end_(); }

 private:
  std::function<void()> end_;
};

}  // namespace

// One listener at a time: a new watch replaces the previous one. The closure holds the watcher
// state, not the platform.
std::unique_ptr<DeviceWatch> SimulatedHidPlatform::WatchDevices(DeviceChangeListener listener) {
  std::lock_guard<std::mutex> lock(watchers_->mutex);
  watchers_->listener = std::move(listener);
  const int watch = ++watchers_->watch;
  return std::make_unique<SimulatedWatch>([watchers = watchers_, watch] {
    std::lock_guard<std::mutex> lock(watchers->mutex);
    // Ending a replaced watch must not silence its successor: if watch 2 has taken over from watch
    // 1, ending 1 finds 2 here and leaves the listener alone.
    if (watchers->watch == watch) watchers->listener = nullptr;
  });
}

bool SimulatedHidPlatform::Gone(const Handle& handle) {
  const Interface& iface = interfaces_[handle.member_index];
  // Presence alone is not enough: after Unplug and Replug the interface is present again, but one
  // generation on, so an older handle still counts as gone.
  return !iface.present || iface.generation != handle.generation;
}

void SimulatedHidPlatform::SetIdentity(int member_index, DeviceIdentity identity) {
  auto it = interfaces_.find(member_index);
  if (it != interfaces_.end()) it->second.identity = std::move(identity);
}

DeviceIdentity SimulatedHidPlatform::GetIdentity(DeviceHandleId device) {
  Handle* h = Find(device);
  if (!h) return {};
  return interfaces_[h->member_index].identity;
}

// The pair stays planned, so each later matching call fails too. The match is exact: kAnyMember
// covers only calls counted under it, not every member.
void SimulatedHidPlatform::FailAt(Call call, int member_index) {
  failures_.insert({call, member_index});
}

int SimulatedHidPlatform::CallCount(Call call) const {
  auto it = calls_.find(call);
  return it == calls_.end() ? 0 : it->second;
}

int SimulatedHidPlatform::MemberOf(DeviceHandleId device) const {
  auto it = handles_.find(device);
  return it == handles_.end() ? -1 : it->second.member_index;
}

// Counts before looking for a planned failure, so failed calls show in CallCount as well.
bool SimulatedHidPlatform::Fails(Call call, int member_index) {
  ++calls_[call];
  return failures_.count({call, member_index}) != 0;
}

SimulatedHidPlatform::Handle* SimulatedHidPlatform::Find(DeviceHandleId device) {
  auto it = handles_.find(device);
  return it == handles_.end() ? nullptr : &it->second;
}

HidClassId SimulatedHidPlatform::HidClass() {
  Fails(Call::kHidClass, kAnyMember);
  return kSimulatedHidClass;
}

InterfaceSetId SimulatedHidPlatform::OpenInterfaceSet(HidClassId hid_class) {
  if (Fails(Call::kOpenInterfaceSet, kAnyMember) || hid_class != kSimulatedHidClass) {
    return kNoInterfaceSet;
  }
  const InterfaceSetId set = next_set_++;
  held_sets_.insert(set);
  return set;
}

// Looks at the live map, not at a snapshot taken when the set was opened. Indexes may have gaps,
// so false at one index does not mean that higher ones are empty.
bool SimulatedHidPlatform::EnumerateInterface(InterfaceSetId set, HidClassId hid_class,
                                              int member_index) {
  if (Fails(Call::kEnumerateInterface, member_index)) return false;
  if (!held_sets_.count(set) || hid_class != kSimulatedHidClass) return false;
  auto it = interfaces_.find(member_index);
  return it != interfaces_.end() && it->second.present;
}

bool SimulatedHidPlatform::GetInterfacePath(InterfaceSetId set, int member_index,
                                            char (&path)[kDevicePathCapacity]) {
  if (Fails(Call::kGetInterfacePath, member_index) || !held_sets_.count(set)) return false;
  auto it = interfaces_.find(member_index);
  if (it == interfaces_.end()) return false;
  const std::string& p = it->second.path;
  if (p.size() + 1 > kDevicePathCapacity) return false;
  std::memcpy(path, p.c_str(), p.size() + 1);
  return true;
}

DeviceHandleId SimulatedHidPlatform::OpenDevice(const char* path) {
  for (const auto& [member, iface] : interfaces_) {
    if (iface.path != path) continue;
    if (Fails(Call::kOpenDevice, member) || !iface.present) return kNoDeviceHandle;
    const DeviceHandleId device = next_handle_++;
    // Both reply queues start empty, so a reopened device never sees replies meant for an earlier
    // handle.
    handles_[device] = Handle{member, {}, {}, iface.generation};
    return device;
  }
  Fails(Call::kOpenDevice, kAnyMember);
  return kNoDeviceHandle;
}

bool SimulatedHidPlatform::GetAttributes(DeviceHandleId device) {
  Handle* h = Find(device);
  if (!h) return false;
  return !Fails(Call::kGetAttributes, h->member_index);
}

bool SimulatedHidPlatform::GetProductString(DeviceHandleId device,
                                            char16_t (&product)[kProductStringUnits]) {
  Handle* h = Find(device);
  if (!h || Fails(Call::kGetProductString, h->member_index)) return false;
  const std::u16string& s = interfaces_[h->member_index].product;
  std::size_t n = 0;
  // Stops at 127 units to leave room for the NUL.
  for (; n < s.size() && n + 1 < kProductStringUnits; ++n) product[n] = s[n];
  product[n] = u'\0';
  return true;
}

int SimulatedHidPlatform::WriteReport(DeviceHandleId device, const Report& report) {
  Handle* h = Find(device);
  if (!h) return -1;
  if (Fails(Call::kWriteReport, h->member_index)) return -1;
  Interface& iface = interfaces_[h->member_index];
  // Checked before the report is recorded, so sent_ holds only reports that reached a present
  // interface.
  if (Gone(*h)) return -1;
  if (sent_.size() == kSentRecordLimit) sent_.pop_front();
  sent_.push_back({h->member_index, report});
  if (!iface.supply) return static_cast<int>(kReportLength);
  // Read before Receive runs, so the reply is filed by the mode in force when the report arrived.
  const bool late = iface.supply->answer() == SimulatedSupply::Answer::kLate;
  if (auto reply = iface.supply->Receive(report)) {
    (late ? h->late : h->queued).push_back(*reply);
  }
  return static_cast<int>(kReportLength);
}

int SimulatedHidPlatform::ReadReport(DeviceHandleId device, Report& reply, int timeout_ms) {
  Handle* h = Find(device);
  if (!h) return -1;
  if (Fails(Call::kReadReport, h->member_index)) return -1;
  if (Gone(*h)) return -1;
  if (h->queued.empty()) {
    // A late reply comes in once the reader has given up waiting for it.
    if (timeout_ms > 0) {
      // This read still returns 0; the late reply is only there for the next one. A read with
      // timeout 0 leaves late replies where they are, so emptying the queue does not bring them in
      // early.
      h->queued.insert(h->queued.end(), h->late.begin(), h->late.end());
      h->late.clear();
    }
    return 0;
  }
  reply = h->queued.front();
  h->queued.pop_front();
  return static_cast<int>(kReportLength);
}

void SimulatedHidPlatform::CloseDevice(DeviceHandleId device) {
  Handle* h = Find(device);
  // Must come before the erase, since h points into handles_. The result is ignored: a planned
  // failure is counted but the handle closes anyway, dropping its unread replies.
  Fails(Call::kCloseDevice, h ? h->member_index : kAnyMember);
  handles_.erase(device);
}

void SimulatedHidPlatform::ReleaseInterfaceSet(InterfaceSetId set) {
  Fails(Call::kReleaseInterfaceSet, kAnyMember);
  held_sets_.erase(set);
}

std::unique_ptr<SimulatedHidPlatform> MakeTwoSupplyBus() {
  auto bus = std::make_unique<SimulatedHidPlatform>();
  bus->AddSupply(0, 1000);
  bus->AddSupply(1, 2000);
  return bus;
}

}  // namespace kolvane
