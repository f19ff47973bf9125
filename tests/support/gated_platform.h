#pragma once
// A HID platform whose writes wait while its gate is closed, as a supply that
// stops taking reports holds them, in front of another platform that does
// the rest.
#include <memory>

#include "gate.h"
#include "hid_platform.h"

namespace kolvane::testing {

class GatedPlatform : public HidPlatform {
 public:
  explicit GatedPlatform(std::unique_ptr<HidPlatform> inner) : inner_(std::move(inner)) {}

  void Close() { gate_.Close(); }
  void Open() { gate_.Open(); }
  // Writes waiting at the gate now.
  int Waiting() { return gate_.Waiting(); }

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
    gate_.Pass();
    return inner_->WriteReport(d, r);
  }
  int ReadReport(DeviceHandleId d, Report& r, int t) override { return inner_->ReadReport(d, r, t); }
  void CloseDevice(DeviceHandleId d) override { inner_->CloseDevice(d); }
  void ReleaseInterfaceSet(InterfaceSetId s) override { inner_->ReleaseInterfaceSet(s); }
  DeviceIdentity GetIdentity(DeviceHandleId d) override { return inner_->GetIdentity(d); }
  std::unique_ptr<DeviceWatch> WatchDevices(DeviceChangeListener l) override {
    return inner_->WatchDevices(std::move(l));
  }

 private:
  std::unique_ptr<HidPlatform> inner_;
  Gate gate_;
};

}  // namespace kolvane::testing
