/*
 * Reports HID interfaces that arrive or go, through a hidden window whose messages are handled on
 * a thread of its own. Start launches that thread and waits for its answer; Run creates the
 * window, registers it for device notices and pumps messages until the destructor posts a stop.
 * The window procedure finds its watch through the window's user data and calls the listener on
 * that thread.
 */
#include "windows_device_watch.h"

#include <windows.h>
// After windows.h: these need its types.
#include <dbt.h>
// mingw-w64's hidsdi.h declares the hid.dll calls without C linkage.
extern "C" {
#include <hidsdi.h>
}

#include <future>
#include <string>
#include <thread>

#include "utf8_windows.h"

namespace kolvane {
namespace {

constexpr wchar_t kWindowClass[] = L"KolvaneDeviceWatch";
constexpr UINT kStopMessage = WM_APP + 1;

class WindowsDeviceWatch : public DeviceWatch {
 public:
  explicit WindowsDeviceWatch(DeviceChangeListener listener) : listener_(std::move(listener)) {}

  // Starts the thread and waits until its window listens; false if it cannot.
  bool Start() {
    std::promise<bool> listening;
    std::future<bool> started = listening.get_future();
    thread_ = std::thread([this, &listening] { Run(listening); });
    if (started.get()) return true;
    // Joining here leaves thread_ not joinable, so the destructor of a watch that failed to start
    // posts nothing.
    thread_.join();
    return false;
  }

  ~WindowsDeviceWatch() override {
    if (!thread_.joinable()) return;
    // The stop goes through the window because PostQuitMessage ends the loop of the thread that
    // calls it, which has to be the window's.
    PostMessageW(window_, kStopMessage, 0, 0);
    thread_.join();
  }

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    // Null for the messages that arrive while CreateWindowExW is still running, before Run has
    // stored the pointer.
    auto* self = reinterpret_cast<WindowsDeviceWatch*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == kStopMessage) {
      PostQuitMessage(0);
      return 0;
    }
    if (self && message == WM_DEVICECHANGE && (w == DBT_DEVICEARRIVAL || w == DBT_DEVICEREMOVECOMPLETE)) {
      const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(l);
      if (header && header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE) {
        const auto* notice = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header);
        const DeviceChange::Kind kind =
            w == DBT_DEVICEARRIVAL ? DeviceChange::Kind::kArrived : DeviceChange::Kind::kGone;
        // The interface path, in UTF-8 (the system's paths are ASCII).
        self->listener_({kind, Utf8(notice->dbcc_name)});
      }
      return TRUE;
    }
    return DefWindowProcW(window, message, w, l);
  }

  // Window messages go to the thread that created the window, and only that thread may destroy it,
  // so creation, loop and cleanup all happen here.
  void Run(std::promise<bool>& listening) {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = WindowProcedure;
    window_class.hInstance = module;
    window_class.lpszClassName = kWindowClass;
    RegisterClassExW(&window_class);  // fails harmlessly when a watch registered it before
    // A message-only window receives no broadcasts; device notices reach it only through the
    // registration below.
    window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, nullptr);
    HDEVNOTIFY notification = nullptr;
    if (window_) {
      // Set before registering, so that no notice finds the pointer missing.
      SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
      DEV_BROADCAST_DEVICEINTERFACE_W filter = {};
      filter.dbcc_size = sizeof filter;
      filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
      HidD_GetHidGuid(&filter.dbcc_classguid);
      notification = RegisterDeviceNotificationW(window_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    }
    if (!notification) {
      if (window_) DestroyWindow(window_);
      listening.set_value(false);
      return;
    }
    // window_ is written before this, so the thread that waited in Start sees it when the
    // destructor later posts to it.
    listening.set_value(true);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    UnregisterDeviceNotification(notification);
    DestroyWindow(window_);
  }

  DeviceChangeListener listener_;
  HWND window_ = nullptr;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<DeviceWatch> WatchHidInterfaces(DeviceChangeListener listener) {
  auto watch = std::make_unique<WindowsDeviceWatch>(std::move(listener));
  if (!watch->Start()) return nullptr;
  return watch;
}

}  // namespace kolvane
