/*
 * Keeps a HID bus in memory: interfaces by member index, open handles by number, and a record of
 * the reports written. A write passes the failure checks, is recorded, and goes to the interface's
 * endpoint; a reply then waits on the handle until a read takes it. Unplugging and replugging
 * change the interface, and a handle finds out at its next write or read by comparing generations.
 * The bus state is guarded by mutex_ and the listener by the watchers' own lock; where both are
 * held, mutex_ is taken first.
 */
#include "simulated_hid_bus.h"

namespace kolvane {

// An index already in use gets a whole new Interface. Ports count from 1, so member 0 defaults to
// path "/dev/sim/hidraw0" and port "1-1".
void SimulatedHidBus::AddInterface(int member_index, std::u16string product,
                                   std::shared_ptr<SimulatedEndpoint> endpoint, std::string path) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (path.empty()) path = "/dev/sim/hidraw" + std::to_string(member_index);
  Interface iface;
  iface.product = std::move(product);
  iface.path = std::move(path);
  iface.endpoint = std::move(endpoint);
  iface.port = "1-" + std::to_string(member_index + 1);
  interfaces_[member_index] = std::move(iface);
}

void SimulatedHidBus::Unplug(int member_index) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = interfaces_.find(member_index);
  if (it == interfaces_.end()) return;
  it->second.present = false;
  Tell(DeviceChange::Kind::kGone, member_index);
}

void SimulatedHidBus::Replug(int member_index) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = interfaces_.find(member_index);
  if (it == interfaces_.end()) return;
  it->second.present = true;
  ++it->second.generation;  // devices opened before stay dead
  Tell(DeviceChange::Kind::kArrived, member_index);
}

void SimulatedHidBus::SetIdentity(int member_index, std::string serial_number, std::string port,
                                  int interface_number) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = interfaces_.find(member_index);
  if (it == interfaces_.end()) return;
  it->second.serial_number = std::move(serial_number);
  it->second.port = std::move(port);
  it->second.interface_number = interface_number;
}

void SimulatedHidBus::ClearFailures() {
  std::lock_guard<std::mutex> lock(mutex_);
  failures_.clear();
}

std::deque<SimulatedHidBus::SentReport> SimulatedHidBus::sent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sent_;
}

void SimulatedHidBus::ClearSent() {
  std::lock_guard<std::mutex> lock(mutex_);
  sent_.clear();
}

int SimulatedHidBus::OpenHandleCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(handles_.size());
}

// Under mutex_.
void SimulatedHidBus::Tell(DeviceChange::Kind kind, int member_index) {
  // The listener runs with mutex_ and the watchers' lock both held, so it must not call the bus or
  // destroy its watch: either would lock a mutex its own thread already holds.
  const DeviceChange change{kind, interfaces_[member_index].path};
  std::lock_guard<std::mutex> lock(watchers_->mutex);
  if (watchers_->listener) watchers_->listener(change);
}

namespace {

class SimulatedWatch : public DeviceWatch {
 public:
  explicit SimulatedWatch(std::function<void()> end) : end_(std::move(end)) {}
  // Ending takes the watchers' lock, so it waits for a listener call in progress, and none follows
  // once the destructor returns.
  ~SimulatedWatch() override { end_(); }

 private:
  std::function<void()> end_;
};

}  // namespace

std::unique_ptr<DeviceWatch> SimulatedHidBus::Watch(DeviceChangeListener listener) {
  std::lock_guard<std::mutex> lock(watchers_->mutex);
  watchers_->listener = std::move(listener);
  const int watch = ++watchers_->watch;
  // The watch holds the Watchers itself, so it may outlive the bus. The number keeps a replaced
  // watch from silencing its successor: when watch 1 ends after watch 2 has begun, 2 != 1 and the
  // listener stays.
  return std::make_unique<SimulatedWatch>([watchers = watchers_, watch] {
    std::lock_guard<std::mutex> lock(watchers->mutex);
    if (watchers->watch == watch) watchers->listener = nullptr;
  });
}

// A handle opened at generation 0 is gone while the interface is absent, and still gone after a
// replug has made the generation 1. The caller holds mutex_.
bool SimulatedHidBus::Gone(const Handle& handle) {
  const Interface& iface = interfaces_[handle.member_index];
  return !iface.present || iface.generation != handle.generation;
}

void SimulatedHidBus::FailAt(Call call, int member_index) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The failure stays in force for each matching call until ClearFailures.
  failures_.insert({call, member_index});
}

int SimulatedHidBus::CallCount(Call call) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = calls_.find(call);
  return it == calls_.end() ? 0 : it->second;
}

// Counts the step whether or not it fails, so a caller that skips this check also skips the count.
// The member must match exactly: a failure set for kAnyMember does not make Open fail for member
// 0. The caller holds mutex_.
bool SimulatedHidBus::Fails(Call call, int member_index) {
  ++calls_[call];
  return failures_.count({call, member_index}) != 0;
}

SimulatedHidBus::Handle* SimulatedHidBus::Find(HidDevice device) {
  auto it = handles_.find(device);
  return it == handles_.end() ? nullptr : &it->second;
}

void SimulatedHidBus::ChangeEndpoint(int member_index, const std::function<void(SimulatedEndpoint&)>& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = interfaces_.find(member_index);
  if (found != interfaces_.end() && found->second.endpoint) change(*found->second.endpoint);
}

void SimulatedHidBus::AfterNextList(std::function<void()> step) {
  std::lock_guard<std::mutex> lock(mutex_);
  after_next_list_ = std::move(step);
}

bool SimulatedHidBus::Enumerate(std::vector<HidDeviceInfo>& found) {
  const bool listed = List(found);
  std::function<void()> step;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The swap leaves after_next_list_ empty, so the step runs once, even if the enumeration
    // failed. It runs with the lock released because it may call Unplug or Replug, which take it.
    step.swap(after_next_list_);
  }
  if (step) step();
  return listed;
}

bool SimulatedHidBus::List(std::vector<HidDeviceInfo>& found) {
  std::lock_guard<std::mutex> lock(mutex_);
  found.clear();
  if (Fails(Call::kEnumerate, kAnyMember)) return false;
  for (const auto& [member, iface] : interfaces_) {
    // The map is in index order, so every member after this one is past the limit too.
    if (member >= kEnumerationLimit) break;
    if (!iface.present || Fails(Call::kList, member)) continue;
    HidDeviceInfo info;
    if (!Fails(Call::kGetPath, member)) info.path = iface.path;
    info.attributes = !Fails(Call::kGetAttributes, member);
    if (!Fails(Call::kGetProductString, member)) info.product_string = iface.product;
    info.serial_number = iface.serial_number;
    info.interface_number = iface.interface_number;
    info.port = iface.port;
    found.push_back(std::move(info));
  }
  return true;
}

HidDevice SimulatedHidBus::Open(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [member, iface] : interfaces_) {
    if (iface.path != path) continue;
    // The failure check comes first so that an attempt on an unplugged interface is counted as
    // well.
    if (Fails(Call::kOpen, member) || !iface.present) return kNoHidDevice;
    const HidDevice device = next_handle_++;
    handles_[device] = Handle{member, {}, {}, iface.generation};
    return device;
  }
  // Only the count matters here: a path that no interface has cannot be opened in either case.
  Fails(Call::kOpen, kAnyMember);
  return kNoHidDevice;
}

int SimulatedHidBus::Write(HidDevice device, const HidReport& report, int) {
  std::lock_guard<std::mutex> lock(mutex_);
  Handle* h = Find(device);
  if (!h || h->stuck) return -1;
  if (Fails(Call::kWrite, h->member_index)) return -1;
  Interface& iface = interfaces_[h->member_index];
  if (Gone(*h)) return -1;
  if (Fails(Call::kWriteShort, h->member_index)) return static_cast<int>(kHidReportLength) - 1;
  // Reports are added one at a time, so the size never passes the limit: at 256 the oldest goes
  // before the new one is added.
  if (sent_.size() == kSentRecordLimit) sent_.pop_front();
  sent_.push_back({h->member_index, report});
  // Checked after the report is recorded, so sent() shows it although the endpoint does not take
  // it. Later writes and reads on this handle give -1; only a new Open gets a usable one.
  if (Fails(Call::kWriteNotEnded, h->member_index)) {
    h->stuck = true;
    return kWriteNotEnded;
  }
  if (!iface.endpoint) return static_cast<int>(kHidReportLength);
  const SimulatedEndpoint::Response answer = iface.endpoint->Take(report);
  if (answer.replies) (answer.late ? h->late : h->queued).push_back(answer.reply);
  return static_cast<int>(kHidReportLength);
}

int SimulatedHidBus::Read(HidDevice device, HidReport& report, int timeout_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  Handle* h = Find(device);
  if (!h || h->stuck) return -1;
  if (Fails(Call::kRead, h->member_index)) return -1;
  if (Gone(*h)) return -1;
  if (h->queued.empty()) {
    // A late reply comes in once the reader has given up waiting for it.
    if (timeout_ms > 0) {
      // Nothing really waits here. With a late reply pending, a read with a time-out of 100
      // returns 0 at once and makes the reply ready for the next read; a read with a time-out of 0
      // leaves it late.
      h->queued.insert(h->queued.end(), h->late.begin(), h->late.end());
      h->late.clear();
    }
    return 0;
  }
  report = h->queued.front();
  h->queued.pop_front();
  return static_cast<int>(kHidReportLength);
}

void SimulatedHidBus::Close(HidDevice device) {
  std::lock_guard<std::mutex> lock(mutex_);
  Handle* h = Find(device);
  // Comes before the erase, which would leave h dangling. An unknown handle is counted under
  // kAnyMember and erases nothing.
  Fails(Call::kClose, h ? h->member_index : kAnyMember);
  handles_.erase(device);
}

}  // namespace kolvane
