#include "emulated_hidraw.h"

#include <dirent.h>

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <iterator>

namespace kolvane::testing {
namespace {

// Vendor page 0xFF00, one application collection, 64 bytes in, 64 bytes out:
// what wine's HID stack needs to size the reports at 65 bytes with the ID.
const unsigned char kReportDescriptor[] = {
    0x06, 0x00, 0xFF,  // usage page (vendor 0xFF00)
    0x09, 0x01,        // usage 1
    0xA1, 0x01,        // collection (application)
    0x09, 0x02,        //   usage 2
    0x15, 0x00,        //   logical minimum 0
    0x26, 0xFF, 0x00,  //   logical maximum 255
    0x75, 0x08,        //   report size 8 bits
    0x95, 0x40,        //   report count 64
    0x81, 0x02,        //   input (data, variable, absolute)
    0x09, 0x03,        //   usage 3
    0x91, 0x02,        //   output (data, variable, absolute), same size and count
    0xC0,              // end collection
};

// Answers the report-descriptor requests that hidapi and wine make when they
// open a node.
gboolean AnswerHidrawIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer reads) {
  const gulong request = umockdev_ioctl_client_get_request(client);
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  GError* error = nullptr;
  if (request == HIDIOCGRDESCSIZE) {
    UMockdevIoctlData* size = umockdev_ioctl_data_resolve(arg, 0, sizeof(int), &error);
    if (!size) return FALSE;
    *reinterpret_cast<int*>(size->data) = sizeof kReportDescriptor;
    umockdev_ioctl_client_complete(client, 0, 0);
    return TRUE;
  }
  if (request == HIDIOCGRDESC) {
    UMockdevIoctlData* desc =
        umockdev_ioctl_data_resolve(arg, 0, sizeof(hidraw_report_descriptor), &error);
    if (!desc) return FALSE;
    auto* d = reinterpret_cast<hidraw_report_descriptor*>(desc->data);
    d->size = sizeof kReportDescriptor;
    std::copy(std::begin(kReportDescriptor), std::end(kReportDescriptor), d->value);
    ++*static_cast<std::atomic<int>*>(reads);
    umockdev_ioctl_client_complete(client, 0, 0);
    return TRUE;
  }
  umockdev_ioctl_client_complete(client, -1, ENOTTY);
  return TRUE;
}

std::string Hex(const unsigned char* bytes, std::size_t n) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

}  // namespace

EmulatedHidrawBus::EmulatedHidrawBus()
    : testbed_(umockdev_testbed_new()), ioctl_(umockdev_ioctl_base_new()) {
  g_signal_connect(ioctl_, "handle-ioctl", G_CALLBACK(AnswerHidrawIoctl), &descriptors_read_);
}

EmulatedHidrawBus::~EmulatedHidrawBus() {
  g_object_unref(ioctl_);
  g_object_unref(testbed_);
}

int EmulatedHidrawBus::Add(int n, const std::string& product, bool two_collections,
                           std::string& error) {
  return Add(n, product, two_collections, std::to_string(n), "usb" + std::to_string(n), error);
}

bool EmulatedHidrawBus::Remove(int n) {
  auto port = ports_.find(n);
  if (port == ports_.end()) return false;
  // Children first: the node's device, the HID device, the interface, the device.
  const std::string id = std::to_string(n);
  const std::string pid = std::string(n < 10 ? "0" : "") + id;
  const std::string usb = "/sys/devices/" + port->second;
  ports_.erase(port);
  const std::string interface = usb + "/" + id + "-1:1.0";
  const std::string hid = interface + "/0003:1A86:E0" + pid + ".00" + id;
  // The node's "remove" is announced first, as udev would: a listener
  // (wine's HID bus, a program's monitor) learns that it left.
  umockdev_testbed_uevent(testbed_, (hid + "/hidraw/hidraw" + id).c_str(), "remove");
  for (const std::string& path : {hid + "/hidraw/hidraw" + id, hid, interface, usb}) {
    umockdev_testbed_remove_device(testbed_, path.c_str());
  }
  // The node's pty is gone with our end of it; the testbed's note of which
  // device number that pty served stays, and would stop the next node that
  // gets the same pty.
  gchar* root = umockdev_testbed_get_root_dir(testbed_);  // a copy of our own
  const std::string map = std::string(root) + "/dev/.ptymap";
  g_free(root);
  if (DIR* notes = opendir(map.c_str())) {
    const std::string number = "241:" + id;  // the node's "dev", as Add gives it
    while (const dirent* entry = readdir(notes)) {
      const std::string note = map + "/" + entry->d_name;
      char target[PATH_MAX] = {};
      const ssize_t length = readlink(note.c_str(), target, sizeof target - 1);
      const std::string served(target, length > 0 ? static_cast<std::size_t>(length) : 0);
      if (served == number) unlink(note.c_str());
    }
    closedir(notes);
  }
  return true;
}

int EmulatedHidrawBus::Add(int n, const std::string& product, bool two_collections, const std::string& serial,
                           const std::string& port, std::string& error) {
  ports_[n] = port;
  const std::string id = std::to_string(n);
  const std::string pid = std::string(n < 10 ? "0" : "") + id;
  const std::string usb = "/devices/" + port;
  const std::string hid = usb + "/" + id + "-1:1.0/0003:1A86:E0" + pid + ".00" + id;
  // Two top-level collections make hidapi list the same path twice.
  const std::string descriptor = two_collections
                                     ? "05010902A101C005010906A101C0"
                                     : Hex(kReportDescriptor, sizeof kReportDescriptor);
  const std::string record =
      "P: " + usb + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nA: idVendor=1a86\nA: idProduct=e0" +
      pid + "\nA: product=" + product + "\nA: manufacturer=KORV" + (serial.empty() ? "" : "\nA: serial=" + serial) +
      "\nA: bcdDevice=0100\n\n" + "P: " + usb + "/" + id +
      "-1:1.0\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nA: bInterfaceNumber=00\n\n" + "P: " + hid +
      "\nE: SUBSYSTEM=hid\nE: HID_ID=0003:00001A86:0000E0" + pid + "\nE: HID_NAME=" + product +
      "\nE: HID_UNIQ=" + serial + "\nH: report_descriptor=" + descriptor + "\n\n" + "P: " + hid +
      "/hidraw/hidraw" + id + "\nN: hidraw" + id + "\nE: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/hidraw" +
      id + "\nA: dev=241:" + id + "\nL: device=../../\n\n";
  GError* failure = nullptr;
  const std::string node = "/dev/hidraw" + id;
  // The handler first: the node is announced as soon as it is added.
  if (!umockdev_testbed_attach_ioctl(testbed_, node.c_str(), ioctl_, &failure) ||
      !umockdev_testbed_add_from_string(testbed_, record.c_str(), &failure)) {
    error = failure ? failure->message : "umockdev failed";
    if (failure) g_error_free(failure);
    return -1;
  }
  const int fd = umockdev_testbed_get_dev_fd(testbed_, node.c_str());
  termios raw{};
  if (fd < 0 || tcgetattr(fd, &raw) != 0) {
    error = "no device end for " + node;
    return -1;
  }
  cfmakeraw(&raw);
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    error = "cannot put " + node + " in raw mode";
    return -1;
  }
  return fd;
}

bool EmulatedHidrawBus::Unplug(int fd) {
  const int placeholder = open("/dev/null", O_RDWR);
  if (placeholder < 0) return false;
  const bool done = dup2(placeholder, fd) == fd;
  close(placeholder);
  return done;
}

}  // namespace kolvane::testing
