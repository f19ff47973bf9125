#pragma once
// The ids of the remote commands a station took, each kept until its
// command's expiry has passed: until then the broker may deliver the same
// command again (QoS 1 delivers at least once), and it must not run twice.
// After its expiry no command under that id can be in time any more, so the
// id is free again. An id is never forgotten earlier: when the memory is
// full, a new command is refused instead.
//
// Held by the station's publisher, apart from the broker client, so that a
// new client for the same station (the Network dialog's OK) remembers what
// the one before it took.
//
// Thread-safe: while one client hands over to the next, both may judge a
// command.
#include <cstddef>
#include <mutex>
#include <queue>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "reading.h"

namespace kolvane {

class CommandIdMemory {
 public:
  // A command is in time an hour at most (its expiry at most an hour ahead),
  // so a station remembers at most an hour's commands. 65,536 in an hour is
  // 18 commands a second, every one of them expiring an hour out: more than
  // any lab sends a bench whose supplies take a few commands a second, and
  // little memory (some 200 bytes an id).
  static constexpr std::size_t kLargest = 65536;

  enum class Taken { kNew, kRepeated, kFull };

  explicit CommandIdMemory(std::size_t largest = kLargest);

  // `id`, of a command in time until `expires`, judged at `now`: new (and
  // remembered from now until `expires`), taken before and not yet expired,
  // or new with no room to remember it (not remembered).
  Taken Take(const std::string& id, WallClock::time_point expires, WallClock::time_point now);
  std::size_t Size() const;

 private:
  // Under mutex_: every id whose expiry is at or before `now` forgotten.
  void ForgetExpired(WallClock::time_point now);

  // Ids by expiry, soonest on top; each points at its string in ids_,
  // whose elements stay where they are while the set grows.
  using Expiry = std::pair<WallClock::time_point, const std::string*>;
  struct LaterFirst {
    bool operator()(const Expiry& a, const Expiry& b) const { return a.first > b.first; }
  };

  const std::size_t largest_;
  mutable std::mutex mutex_;
  std::unordered_set<std::string> ids_;
  std::priority_queue<Expiry, std::vector<Expiry>, LaterFirst> expiries_;
};

}  // namespace kolvane
