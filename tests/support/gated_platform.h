#pragma once
// A HID platform whose writes wait while its gate is closed, as a supply that
// stops taking reports holds them, in front of another platform that does
// the rest. The wait is bounded (10 s) so that a test that forgets to open
// the gate fails instead of hanging.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "hid_platform.h"

namespace kolvane::testing {

class GatedPlatform : public HidPlatform {
 public:
  explicit GatedPlatform(std::unique_ptr<HidPlatform> inner) : inner_(std::move(inner)) {}

  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  // Writes waiting at the gate now.
  int Waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_;
  }

  HidClassId HidClass() override { return inner_->HidClass(); }
  InterfaceSetId OpenInterfaceSet(HidClassId c) override { return inner_->OpenInterfaceSet(c); }
  bool EnumerateInterface(InterfaceSetId s, HidClassId c, int i) override { return inner_->EnumerateInterface(s, c, i); }
  bool GetInterfacePath(InterfaceSetId s, int i, char (&path)[kDevicePathCapacity]) override {
    return inner_->GetInterfacePath(s, i, path);
  }
  DeviceHandleId OpenDevice(const char* path) override { return inner_->OpenDevice(path); }
  bool GetAttributes(DeviceHandleId d) override { return inner_->GetAttributes(d); }
  bool GetProductString(DeviceHandleId d, char16_t (&p)[kProductStringUnits]) override {
    return inner_->GetProductString(d, p);
  }
  int WriteReport(DeviceHandleId d, const Report& r) override {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ++waiting_;
      opened_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
      --waiting_;
    }
    return inner_->WriteReport(d, r);
  }
  int ReadReport(DeviceHandleId d, Report& r, int t) override { return inner_->ReadReport(d, r, t); }
  void CloseDevice(DeviceHandleId d) override { inner_->CloseDevice(d); }
  void ReleaseInterfaceSet(InterfaceSetId s) override { inner_->ReleaseInterfaceSet(s); }

 private:
  std::unique_ptr<HidPlatform> inner_;
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = true;
  int waiting_ = 0;
};

}  // namespace kolvane::testing
