#include "command_id_memory.h"

#include <algorithm>

namespace kolvane {

CommandIdMemory::CommandIdMemory(std::size_t largest) : largest_(std::max<std::size_t>(largest, 1)) {}

CommandIdMemory::Taken CommandIdMemory::Take(const std::string& id, WallClock::time_point expires,
                                             WallClock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  ForgetExpired(now);
  if (ids_.count(id) != 0) return Taken::kRepeated;
  if (ids_.size() >= largest_) return Taken::kFull;
  const std::string& kept = *ids_.insert(id).first;
  expiries_.emplace(expires, &kept);
  return Taken::kNew;
}

std::size_t CommandIdMemory::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ids_.size();
}

void CommandIdMemory::ForgetExpired(WallClock::time_point now) {
  // Each id is put in and taken out once: the cost per command does not
  // grow with the run, only with the log of what is remembered.
  while (!expiries_.empty() && expiries_.top().first <= now) {
    const std::string* id = expiries_.top().second;
    expiries_.pop();
    ids_.erase(*id);
  }
}

}  // namespace kolvane
