#pragma once
// A HID bus whose writes wait while its gate is closed, as a supply that
// stops taking reports holds them, in front of another bus that does the
// rest.
#include <memory>

#include "gate.h"
#include "hid_bus.h"

namespace kolvane::testing {

class GatedBus : public HidBus {
 public:
  explicit GatedBus(std::unique_ptr<HidBus> inner) : inner_(std::move(inner)) {}

  void Close() { gate_.Close(); }
  void Open() { gate_.Open(); }
  // Writes waiting at the gate now.
  int Waiting() { return gate_.Waiting(); }

  bool Enumerate(std::vector<HidDeviceInfo>& found) override { return inner_->Enumerate(found); }
  HidDevice Open(const std::string& path) override { return inner_->Open(path); }
  int Write(HidDevice d, const HidReport& r, int t) override {
    gate_.Pass();
    return inner_->Write(d, r, t);
  }
  int Read(HidDevice d, HidReport& r, int t) override { return inner_->Read(d, r, t); }
  void Close(HidDevice d) override { inner_->Close(d); }
  std::unique_ptr<DeviceWatch> Watch(DeviceChangeListener l) override { return inner_->Watch(std::move(l)); }

 private:
  std::unique_ptr<HidBus> inner_;
  Gate gate_;
};

}  // namespace kolvane::testing
