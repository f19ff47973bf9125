#include "hidraw_player.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <vector>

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
  // A report that came in parts: the node's buffer had room for only part
  // of a write that waited for room. It is whole at 65 bytes, or taken as
  // it is once nothing more came for kPartWaitMs.
  struct Part {
    std::vector<unsigned char> bytes;
    Clock::time_point since;
  };
  constexpr std::size_t kReportBytes = 65;  // report ID and payload
  constexpr int kPartWaitMs = 20;
  std::map<int, Part> parts;  // by node
  const auto answer = [&](int node, int fd, const std::vector<unsigned char>& got) {
    const Response response = respond_(node, got.data(), got.size());
    switch (response.kind) {
      case Response::Kind::kNothing: break;
      case Response::Kind::kNow:
        (void)!write(fd, response.bytes.data(), response.bytes.size());
        break;
      case Response::Kind::kLate:
        late.push_back({Clock::now() + std::chrono::milliseconds(response.delay_ms), fd, response.bytes});
        break;
      case Response::Kind::kUnplug: Unplug(node); break;
      case Response::Kind::kHang: Hang(node); break;
    }
  };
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
      // reports waiting there.
      Part& part = parts[nodes[i]];
      unsigned char got[kReportBytes];
      const ssize_t length = read(fds[i].fd, got, kReportBytes - part.bytes.size());
      if (length <= 0) continue;
      if (part.bytes.empty()) part.since = Clock::now();
      part.bytes.insert(part.bytes.end(), got, got + length);
      if (part.bytes.size() < kReportBytes) continue;
      const std::vector<unsigned char> report = std::move(part.bytes);
      parts.erase(nodes[i]);
      answer(nodes[i], fds[i].fd, report);
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      auto it = parts.find(nodes[i]);
      if (it == parts.end() || it->second.bytes.empty() ||
          Clock::now() - it->second.since < std::chrono::milliseconds(kPartWaitMs)) {
        continue;
      }
      const std::vector<unsigned char> report = std::move(it->second.bytes);
      parts.erase(it);
      answer(nodes[i], fds[i].fd, report);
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
