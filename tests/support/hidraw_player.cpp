#include "hidraw_player.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>

#include "emulated_hidraw.h"

namespace kolvane::testing {

void HidrawPlayer::Attach(int node, int fd) {
  std::lock_guard<std::mutex> lock(mutex_);
  fds_[node] = fd;
}

bool HidrawPlayer::Unplug(int node) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = fds_.find(node);
  if (it == fds_.end() || !EmulatedHidrawBus::Unplug(it->second)) return false;
  fds_.erase(it);
  return true;
}

void HidrawPlayer::Hang(int node) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = fds_.find(node);
  if (it == fds_.end()) return;
  hung_[node] = it->second;  // the bus still holds the node open
  fds_.erase(it);
}

void HidrawPlayer::Resume(int node) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = hung_.find(node);
  if (it == hung_.end()) return;
  fds_[node] = it->second;
  hung_.erase(it);
}

void HidrawPlayer::Start() {
  running_ = true;
  thread_ = std::thread([this] { Play(); });
}

void HidrawPlayer::Stop() {
  running_ = false;
  if (thread_.joinable()) thread_.join();
}

void HidrawPlayer::Play() {
  using Clock = std::chrono::steady_clock;
  struct Late {
    Clock::time_point due;
    int fd;
    std::vector<unsigned char> bytes;
  };
  std::vector<Late> late;
  while (running_) {
    std::vector<pollfd> fds;
    std::vector<int> nodes;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const auto& [node, fd] : fds_) {
        fds.push_back({fd, POLLIN, 0});
        nodes.push_back(node);
      }
    }
    poll(fds.data(), fds.size(), 10);
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      // One report at a time: the node's buffer keeps no bounds between
      // writes, and a supply that read nothing for a while finds many
      // 65-byte reports (report ID and payload) waiting there.
      unsigned char got[65];
      const ssize_t length = read(fds[i].fd, got, sizeof got);
      if (length <= 0) continue;
      const Response response = respond_(nodes[i], got, static_cast<std::size_t>(length));
      switch (response.kind) {
        case Response::Kind::kNothing: break;
        case Response::Kind::kNow:
          (void)!write(fds[i].fd, response.bytes.data(), response.bytes.size());
          break;
        case Response::Kind::kLate:
          late.push_back({Clock::now() + std::chrono::milliseconds(response.delay_ms), fds[i].fd,
                          response.bytes});
          break;
        case Response::Kind::kUnplug: Unplug(nodes[i]); break;
        case Response::Kind::kHang: Hang(nodes[i]); break;
      }
    }
    for (auto it = late.begin(); it != late.end();) {
      if (Clock::now() < it->due) {
        ++it;
        continue;
      }
      (void)!write(it->fd, it->bytes.data(), it->bytes.size());
      it = late.erase(it);
    }
  }
}

}  // namespace kolvane::testing
