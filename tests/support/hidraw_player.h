#pragma once
// Plays the devices behind emulated hidraw nodes (EmulatedHidrawBus), on a
// thread of its own: each report read from a node goes to the responder,
// whose answer says what the device sends back, and when.
#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace kolvane::testing {

class HidrawPlayer {
 public:
  struct Response {
    enum class Kind {
      kNothing,  // no answer
      kNow,      // `bytes` at once
      kLate,     // `bytes` after `delay_ms`
      kUnplug,   // no answer, and the node is unplugged
      kHang,     // no answer, and nothing more is read from the node: the
                 // writer blocks once the node's buffer is full
    } kind = Kind::kNothing;
    std::vector<unsigned char> bytes;  // the input report, no report-ID byte on the wire
    int delay_ms = 0;
  };
  // Node number and the bytes of one write to that node, as read.
  using Responder = std::function<Response(int node, const unsigned char* report, std::size_t length)>;

  explicit HidrawPlayer(Responder respond) : respond_(std::move(respond)) {}
  ~HidrawPlayer() { Stop(); }
  HidrawPlayer(const HidrawPlayer&) = delete;
  HidrawPlayer& operator=(const HidrawPlayer&) = delete;

  // Our end `fd` of node `node` (from EmulatedHidrawBus::Add).
  void Attach(int node, int fd);
  // Pulls the node's plug; false when that could not be done.
  bool Unplug(int node);
  // Reads nothing more from the node, which stays plugged in: a device
  // whose firmware hangs.
  void Hang(int node);
  // A hung node is read again: what waited in its buffer is answered.
  void Resume(int node);

  void Start();
  void Stop();

 private:
  void Play();

  Responder respond_;
  std::mutex mutex_;
  std::map<int, int> fds_;   // node number -> our end, while plugged in and read
  std::map<int, int> hung_;  // node number -> our end, while hung
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace kolvane::testing
