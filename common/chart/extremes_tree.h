#pragma once
// The least and greatest current and voltage of any range of a channel's
// kept readings, without walking them: a segment tree over a ring of
// leaves, one leaf per reading, placed by the reading's sequence number
// (how many readings the channel took before it). A reading coming costs
// the walk from its leaf to the root; a range costs two such walks. The
// ring doubles when the readings kept outgrow it, so a history that holds
// a minute costs a minute's room.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "reading.h"

namespace kolvane {

struct ReadingExtremes {
  std::uint16_t least_current = UINT16_MAX;  // 0.001 mA each
  std::uint16_t greatest_current = 0;
  std::uint16_t least_voltage = UINT16_MAX;  // V
  std::uint16_t greatest_voltage = 0;

  static ReadingExtremes Of(const Reading& r) {
    return {r.current_counts, r.current_counts, r.voltage, r.voltage};
  }
  // Of both ranges together.
  ReadingExtremes With(const ReadingExtremes& other) const;
};

class ExtremesTree {
 public:
  // The reading after the last one kept.
  void Push(const Reading& reading);
  // The oldest reading kept goes.
  void PopFront();
  std::size_t size() const { return size_; }
  // Of readings [first, last] counted from the oldest kept; first <= last < size().
  ReadingExtremes Within(std::size_t first, std::size_t last) const;

 private:
  // Of ring places [first, last], first <= last.
  ReadingExtremes PlacesWithin(std::size_t first, std::size_t last) const;
  void Grow();

  // Node 1 is the root, node n's children are 2n and 2n+1, the leaves are
  // nodes leaves_ .. 2 leaves_ - 1. A leaf not kept holds what it held: no
  // range asked for reaches it.
  std::vector<ReadingExtremes> nodes_;
  std::size_t leaves_ = 0;        // a power of two, 0 before the first reading
  std::uint64_t front_ = 0;       // the oldest kept reading's sequence number
  std::size_t size_ = 0;
};

}  // namespace kolvane
