#pragma once
// USB HID devices as the Linux kernel shows them (sysfs records and
// /dev/hidrawN nodes), emulated with umockdev for the processes of this
// process tree: hidapi reads them directly, wine's HID bus through its own
// udev code. The caller plays each device at the other end of its node.
// Needs LD_PRELOAD from umockdev-wrapper.
#include <umockdev.h>

#include <atomic>
#include <map>
#include <string>

namespace kolvane::testing {

class EmulatedHidrawBus {
 public:
  EmulatedHidrawBus();
  ~EmulatedHidrawBus();
  EmulatedHidrawBus(const EmulatedHidrawBus&) = delete;
  EmulatedHidrawBus& operator=(const EmulatedHidrawBus&) = delete;

  // Adds a USB HID interface (vendor 1a86, product e0NN) with node
  // /dev/hidraw<n> and the given product string. Its report descriptor
  // declares 64-byte input and output reports without report IDs; with
  // `two_collections` the sysfs copy holds two top-level collections, as a
  // mouse's does. Returns our end of the node in raw mode (every byte passes
  // as it is), or -1 with `error` set.
  // The USB device's serial number is `serial` ("<n>" by default; none
  // when empty); it sits in port `port` ("usb<n>" by default), its sysfs name.
  int Add(int n, const std::string& product, bool two_collections, std::string& error);
  int Add(int n, const std::string& product, bool two_collections, const std::string& serial,
          const std::string& port, std::string& error);

  // Takes node <n>'s USB device off the bus, as unplugging it does: its
  // sysfs records go (pull the plug of our end first). The testbed keeps the
  // node's name: a device plugged in again gets a node of another number,
  // as the kernel may give it.
  bool Remove(int n);

  // Pulls the plug of the node whose end is `fd`: the node hangs up. The
  // testbed still closes that descriptor number later, so something
  // harmless takes it.
  static bool Unplug(int fd);

  // How many times a node's report descriptor was read: a reader opening the
  // node reads it first.
  int DescriptorsRead() const { return descriptors_read_; }

 private:
  UMockdevTestbed* testbed_;
  UMockdevIoctlBase* ioctl_;
  std::atomic<int> descriptors_read_{0};
  std::map<int, std::string> ports_;  // node number -> its USB device's sysfs name
};

}  // namespace kolvane::testing
