#pragma once
// The device link's platform calls on Linux, through hidapi's hidraw backend.
//
// The interface set is a snapshot of hid_enumerate(0, 0): each device path
// once, in natural path order (hidraw2 before hidraw10), which gives the member
// index order. Product strings come from that snapshot, taken under a UTF-8
// character type so that a non-ASCII product string is not lost.
//
// A write waits at most kReplyTimeoutMs: hidraw's write waits for the USB
// transfer (up to 5 s on real hardware, for good on a node whose other end
// stopped reading), so it runs on a thread of its own and the caller waits
// for it only that long. A write that has not ended by then leaves its
// device lost: every later call on it fails at once, and it is never closed
// under the write, which keeps it until the write ends.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bounded_call.h"
#include "hid_platform.h"

struct hid_device_;

namespace kolvane {

class HidapiPlatform : public HidPlatform {
 public:
  HidapiPlatform();
  ~HidapiPlatform() override;
  HidapiPlatform(const HidapiPlatform&) = delete;
  HidapiPlatform& operator=(const HidapiPlatform&) = delete;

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
  // udev's monitor of hidraw nodes.
  std::unique_ptr<DeviceWatch> WatchDevices(DeviceChangeListener listener) override;

  // hidapi's text for the last failure, copied at once (hidapi frees it on
  // the next call on the same device).
  const std::string& LastError() const { return last_error_; }

 private:
  struct Member {
    std::string path;
    std::u16string product;
    bool has_ids = false;
    std::string serial;  // UTF-8, as hidapi reports it
    int interface_number = -1;
  };
  struct Device {
    hid_device_* hid;
    std::string path;
    // The write that did not end in time; the device is lost while it is set.
    std::shared_ptr<BoundedCall> stuck;
  };

  const Member* FindMember(const std::string& path) const;
  void NoteError(hid_device_* hid);
  // Closes the devices left behind whose write has ended since.
  void CloseAbandonedThatEnded();

  std::map<InterfaceSetId, std::vector<Member>> sets_;
  std::map<DeviceHandleId, Device> devices_;
  std::vector<Device> abandoned_;  // closed by the link while a write held them
  InterfaceSetId next_set_ = 1;
  DeviceHandleId next_device_ = 1;
  std::string last_error_;
};

}  // namespace kolvane
