#pragma once
// The thread an open device's calls into the system are made on: one per
// device, for as long as the device is open, so that the caller of a call
// that may not come back (a write the kernel or a driver holds for as long as
// the device takes no report) waits only as long as it chooses, and no
// thread is started per call.
//
// Calls run one at a time, in order. A call that does not end within the
// bound its caller gave leaves the device stuck for good: every later call
// fails at once, sending nothing, and the thread is the one thing left
// behind, inside that call. A call keeps what it uses (buffers, records)
// alive through what it captures, never the caller's stack.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "hid_bus.h"
#include "hid_report.h"

namespace kolvane {

class DeviceThread {
 public:
  // `close` is the device's last call: made on the thread once the device is
  // given up, after any call still running has ended.
  explicit DeviceThread(std::function<void()> close);
  // Gives the device up. Returns once the device is closed and the thread has
  // ended; while a call on it has not ended, at once, leaving the thread to
  // close the device when that call ends.
  ~DeviceThread();
  DeviceThread(const DeviceThread&) = delete;
  DeviceThread& operator=(const DeviceThread&) = delete;

  // How long a call may wait for the thread to take it (the system runs the
  // thread late on a busy machine) before it is taken back, unmade.
  static constexpr int kTakeBoundMs = 2000;

  // What became of a call.
  enum class Outcome {
    kEnded,     // it ended within the bound
    kNotEnded,  // it was made and did not end in time: the device is stuck
                // from then on, and what the call does may still happen
    kNotTaken,  // the thread did not take it within kTakeBoundMs (the
                // system runs it late): it is taken back, never made
    kStuck,     // the device was stuck already: it is not made
  };

  // Makes `call` on the thread and waits at most `bound_ms`, from when the
  // thread takes it, for it to end.
  Outcome Call(std::function<void()> call, int bound_ms);
  bool Stuck();

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable wake;   // a call given, or the device given up
    std::condition_variable ended;  // a call ended
    std::function<void()> call;
    std::function<void()> close;
    std::uint64_t given = 0;
    std::uint64_t taken = 0;
    std::uint64_t done = 0;
    bool stuck = false;
    bool given_up = false;
  };
  static void Run(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::thread thread_;
};

// An open device of a system's bus: its record `Io` (the system's handle and
// `bytes`, the report of the call in hand), shared with the device's thread,
// which is made on the first write or read. Destroying it closes the device:
// at once without a thread, else on the thread, after any call still
// running there.
template <typename Io>
class ThreadedDevice {
 public:
  ThreadedDevice(std::shared_ptr<Io> io, void (*close)(Io&)) : io_(std::move(io)), close_(close) {}
  ~ThreadedDevice() {
    if (!thread_) close_(*io_);
  }
  ThreadedDevice(const ThreadedDevice&) = delete;
  ThreadedDevice& operator=(const ThreadedDevice&) = delete;

  // Puts `bytes` (if given) in the record, makes call(record) on the thread
  // and waits at most `bound_ms`. The record, once the call has ended in
  // time; null when it did not, when the thread did not take it in time (it
  // is then never made), or when the device was stuck already; `outcome`,
  // when given, says which.
  Io* Call(const HidReport* bytes, std::function<void(Io&)> call, int bound_ms,
           DeviceThread::Outcome* outcome = nullptr) {
    if (!thread_) thread_ = std::make_unique<DeviceThread>([io = io_, close = close_] { close(*io); });
    DeviceThread::Outcome made = DeviceThread::Outcome::kStuck;
    // Nothing runs on the thread between calls, so the record is the
    // caller's until the call is given; a stuck call may still use it.
    if (!thread_->Stuck()) {
      if (bytes) io_->bytes = *bytes;
      made = thread_->Call([io = io_, call = std::move(call)] { call(*io); }, bound_ms);
    }
    if (outcome) *outcome = made;
    return made == DeviceThread::Outcome::kEnded ? io_.get() : nullptr;
  }

 private:
  std::shared_ptr<Io> io_;
  void (*close_)(Io&);
  std::unique_ptr<DeviceThread> thread_;  // declared last: it goes first
};

// A bus's open devices, by the number Open gave each: opened, found and
// closed on any thread. A device's calls are made off the lock, and a device
// is closed off it too.
template <typename Io>
class OpenDevices {
 public:
  HidDevice Add(std::unique_ptr<ThreadedDevice<Io>> device) {
    std::lock_guard<std::mutex> lock(mutex_);
    const HidDevice id = next_++;
    devices_[id] = std::move(device);
    return id;
  }
  // Null when `id` is not open.
  ThreadedDevice<Io>* Find(HidDevice id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = devices_.find(id);
    return it == devices_.end() ? nullptr : it->second.get();
  }
  void Remove(HidDevice id) {
    std::unique_ptr<ThreadedDevice<Io>> closing;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = devices_.find(id);
      if (it == devices_.end()) return;
      closing = std::move(it->second);
      devices_.erase(it);
    }
  }
  // Closes them all (a device whose call has not ended is closed by its
  // thread when it ends).
  void Clear() {
    std::map<HidDevice, std::unique_ptr<ThreadedDevice<Io>>> closing;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing.swap(devices_);
    }
  }

 private:
  std::mutex mutex_;
  std::map<HidDevice, std::unique_ptr<ThreadedDevice<Io>>> devices_;
  HidDevice next_ = 1;
};

// What a write on a ThreadedDevice gives its caller (HidBus::Write): the
// count it left in `io->result` once it ended; kWriteNotEnded when it was
// made and did not end; 0 when it was never made because the machine did
// not run the thread in time (the device is not to blame); -1 on a device
// stuck already.
template <typename Io>
int TakeWriteCount(const Io* io, DeviceThread::Outcome outcome) {
  switch (outcome) {
    case DeviceThread::Outcome::kEnded: return io->result;
    case DeviceThread::Outcome::kNotEnded: return HidBus::kWriteNotEnded;
    case DeviceThread::Outcome::kNotTaken: return 0;
    case DeviceThread::Outcome::kStuck: break;
  }
  return -1;
}

// What a read on a ThreadedDevice gives its caller (HidBus::Read): the byte
// count it left in `io->result`, its bytes copied to `report`; 0 (nothing
// came) when it was never made because the machine did not run the thread
// in time; -1 when it did not end, or the device was stuck already.
template <typename Io>
int TakeReport(const Io* io, DeviceThread::Outcome outcome, HidReport& report) {
  if (outcome == DeviceThread::Outcome::kNotTaken) return 0;
  if (!io) return -1;
  if (io->result > 0) std::copy(io->bytes.begin(), io->bytes.begin() + io->result, report.begin());
  return io->result;
}

}  // namespace kolvane
