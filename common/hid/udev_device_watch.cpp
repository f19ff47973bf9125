/*
 * Turns udev's "add" and "remove" events for hidraw nodes into listener calls, made on the watch's
 * own thread. WatchHidrawNodes sets up the monitor and an eventfd and passes both to the watch,
 * which owns them from then on. The destructor signals the eventfd to end the thread before it
 * releases anything.
 */
#include "udev_device_watch.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <thread>

namespace kolvane {
namespace {

class UdevDeviceWatch : public DeviceWatch {
 public:
  UdevDeviceWatch(udev* context, udev_monitor* monitor, int stop, DeviceChangeListener listener)
      : context_(context), monitor_(monitor), stop_(stop), listener_(std::move(listener)) {
    // Started in the constructor's body, when the members that Run reads are already set.
    thread_ = std::thread([this] { Run(); });
  }

  ~UdevDeviceWatch() override {
    const std::uint64_t one = 1;
    if (write(stop_, &one, sizeof one) != static_cast<ssize_t>(sizeof one)) {
      // An eventfd takes a write until its count would overflow: cannot happen.
    }
    // The thread polls both descriptors, so it must have ended before they are closed. The
    // listener must not destroy the watch, as the thread would then join itself.
    thread_.join();
    close(stop_);
    udev_monitor_unref(monitor_);
    udev_unref(context_);
  }

 private:
  void Run() {
    pollfd waits[2] = {{udev_monitor_get_fd(monitor_), POLLIN, 0}, {stop_, POLLIN, 0}};
    for (;;) {
      if (poll(waits, 2, -1) < 0) continue;  // a signal: wait again
      // Looked at before the monitor, so events still pending at a stop are dropped.
      if (waits[1].revents) return;
      if (!(waits[0].revents & POLLIN)) continue;
      udev_device* node = udev_monitor_receive_device(monitor_);
      if (!node) continue;
      const char* action = udev_device_get_action(node);
      const char* path = udev_device_get_devnode(node);
      if (action && path) {
        if (std::strcmp(action, "add") == 0) listener_({DeviceChange::Kind::kArrived, path});
        if (std::strcmp(action, "remove") == 0) listener_({DeviceChange::Kind::kGone, path});
      }
      udev_device_unref(node);
    }
  }

  udev* context_;
  udev_monitor* monitor_;
  int stop_;
  DeviceChangeListener listener_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<DeviceWatch> WatchHidrawNodes(DeviceChangeListener listener) {
  udev* context = udev_new();
  if (!context) return nullptr;
  // "udev": the events udev sends once its rules have run (the node's group
  // and mode are set), not the kernel's own.
  udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
  const int stop = eventfd(0, EFD_CLOEXEC);
  // The filter is set before receiving is enabled, so that events of other subsystems are not
  // queued. On failure, only what was obtained is released.
  if (!monitor || stop < 0 || udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor) < 0) {
    if (stop >= 0) close(stop);
    if (monitor) udev_monitor_unref(monitor);
    udev_unref(context);
    return nullptr;
  }
  return std::make_unique<UdevDeviceWatch>(context, monitor, stop, std::move(listener));
}

}  // namespace kolvane
