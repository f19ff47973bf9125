#pragma once
// A HID bus whose writes wait while its gate is closed, as a supply that
// stops taking reports holds them, in front of another bus that does the
// rest.
#include <atomic>
#include <memory>

#include "gate.h"
#include "hid_bus.h"

namespace kolvane::testing {

class GatedBus : public HidBus {
 public:
  explicit GatedBus(std::unique_ptr<HidBus> inner) : inner_(std::move(inner)) {}

  // Closes the gate to every write.
  void Close() {
    only_ = -1;
    gate_.Close();
  }
  // Closes the gate to writes of reports whose letter (byte 1) is `letter`
  // alone, as a supply that takes some reports and holds others.
  void CloseTo(std::uint8_t letter) {
    only_ = letter;
    gate_.Close();
  }
  void Open() { gate_.Open(); }
  // Writes waiting at the gate now.
  int Waiting() { return gate_.Waiting(); }

  bool Enumerate(std::vector<HidDeviceInfo>& found) override { return inner_->Enumerate(found); }
  HidDevice Open(const std::string& path) override { return inner_->Open(path); }
  int Write(HidDevice d, const HidReport& r, int t) override {
    if (only_ < 0 || r[1] == only_) gate_.Pass();
    return inner_->Write(d, r, t);
  }
  int Read(HidDevice d, HidReport& r, int t) override { return inner_->Read(d, r, t); }
  void Close(HidDevice d) override { inner_->Close(d); }
  std::unique_ptr<DeviceWatch> Watch(DeviceChangeListener l) override { return inner_->Watch(std::move(l)); }

 private:
  std::unique_ptr<HidBus> inner_;
  Gate gate_;
  std::atomic<int> only_{-1};
};

}  // namespace kolvane::testing
