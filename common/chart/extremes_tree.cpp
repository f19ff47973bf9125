/*
 * Answers least and greatest queries over a sliding sequence of readings. Push writes one leaf and
 * recomputes its ancestors, PopFront only moves the front, and Within turns offsets from the
 * oldest reading into ring places for PlacesWithin. All rely on a reading's place being its
 * sequence number modulo leaves_, which Grow restores for the larger ring.
 */
#include "extremes_tree.h"

#include <algorithm>
#include <utility>

namespace kolvane {

ReadingExtremes ReadingExtremes::With(const ReadingExtremes& other) const {
  return {std::min(least_current, other.least_current), std::max(greatest_current, other.greatest_current),
          std::min(least_voltage, other.least_voltage), std::max(greatest_voltage, other.greatest_voltage)};
}

void ExtremesTree::Push(const Reading& reading) {
  // Growing comes first: a full ring would overwrite its oldest reading, and an empty one would
  // make the modulo divide by zero.
  if (size_ == leaves_) Grow();
  std::size_t node = leaves_ + static_cast<std::size_t>((front_ + size_) % leaves_);
  nodes_[node] = ReadingExtremes::Of(reading);
  // With 64 leaves, place 5 is node 69, and the walk recomputes 34, 17, 8, 4, 2 and 1.
  for (node /= 2; node >= 1; node /= 2) nodes_[node] = nodes_[2 * node].With(nodes_[2 * node + 1]);
  ++size_;
}

void ExtremesTree::PopFront() {
  if (size_ == 0) return;
  ++front_;
  --size_;
}

ReadingExtremes ExtremesTree::Within(std::size_t first, std::size_t last) const {
  const std::size_t from = static_cast<std::size_t>((front_ + first) % leaves_);
  const std::size_t to = static_cast<std::size_t>((front_ + last) % leaves_);
  // The range is never longer than the ring, so a range that wraps is two.
  if (from <= to) return PlacesWithin(from, to);
  // With 64 leaves and front_ at 60, readings 0 to 9 lie at places 60 to 63 and 0 to 5.
  return PlacesWithin(from, leaves_ - 1).With(PlacesWithin(0, to));
}

ReadingExtremes ExtremesTree::PlacesWithin(std::size_t first, std::size_t last) const {
  // The default values are neutral: merging them with a range leaves that range's values
  // unchanged.
  ReadingExtremes extremes;
  // Up from both ends at once, taking each node that lies wholly inside.
  for (std::size_t lo = first + leaves_, hi = last + leaves_ + 1; lo < hi; lo /= 2, hi /= 2) {
    // An odd node is a right child whose parent also covers a place left of the range, so it is
    // taken by itself.
    if (lo & 1) extremes = extremes.With(nodes_[lo++]);
    // hi is exclusive; when it is odd, the node before it is a left child whose parent would reach
    // past the range.
    if (hi & 1) extremes = extremes.With(nodes_[--hi]);
  }
  return extremes;
}

void ExtremesTree::Grow() {
  const std::size_t leaves = leaves_ == 0 ? 64 : 2 * leaves_;
  std::vector<ReadingExtremes> nodes(2 * leaves);
  for (std::size_t i = 0; i < size_; ++i) {
    const std::uint64_t sequence = front_ + i;
    // A reading can change place: sequence 70 moves from place 6 of 64 to place 70 of 128.
    nodes[leaves + sequence % leaves] = nodes_[leaves_ + sequence % leaves_];
  }
  for (std::size_t node = leaves - 1; node >= 1; --node) nodes[node] = nodes[2 * node].With(nodes[2 * node + 1]);
  nodes_ = std::move(nodes);
  leaves_ = leaves;
}

}  // namespace kolvane
