// Emulates one hidraw node of a USB device with the given product string and
// prints what `udevadm test` makes of it, with whatever rules are installed.
// Runs under umockdev-wrapper, so udevadm sees the emulated sysfs.
#include <umockdev.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// A node name no real device has: udevadm test keeps what it found under
// this name in /run/udev, which the calling script clears.
constexpr const char kNode[] = "hidraw-kolvane-probe";

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: udev_probe PRODUCT\n");
    return 2;
  }
  UMockdevTestbed* testbed = umockdev_testbed_new();
  const std::string record =
      "P: /devices/usb1\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nA: product=" +
      std::string(argv[1]) +
      "\n\nP: /devices/usb1/1-1:1.0\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n\n"
      "P: /devices/usb1/1-1:1.0/0003:1A86:E010.0001\nE: SUBSYSTEM=hid\n\n"
      "P: /devices/usb1/1-1:1.0/0003:1A86:E010.0001/hidraw/" + std::string(kNode) +
      "\nN: " + kNode + "\nE: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/" + kNode + "\n\n";
  GError* error = nullptr;
  if (!umockdev_testbed_add_from_string(testbed, record.c_str(), &error)) {
    std::fprintf(stderr, "testbed: %s\n", error ? error->message : "?");
    return 2;
  }
  const std::string command = std::string("udevadm test --action=add ") +
                              "/sys/devices/usb1/1-1:1.0/0003:1A86:E010.0001/hidraw/" + kNode +
                              " 2>&1";
  const int status = std::system(command.c_str());
  g_object_unref(testbed);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
