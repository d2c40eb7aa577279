/*
 * Keeps a running count and byte total per writer, so that a caller can build the total after a
 * write, test it with withinShare() and then record it with add().
 */
#include "net/server/shares.h"

#include <algorithm>
#include <cmath>

namespace server {

namespace {
const Holding kNothing{};

size_t shareOf(size_t cap, double share) {
  // Rounds down, so a cap of 10 at share 0.25 allows 2.
  return static_cast<size_t>(std::floor(static_cast<double>(cap) * std::clamp(share, 0.0, 1.0)));
}
}  // namespace

Shares::Shares(size_t maxCount, size_t maxBytes, double share)
    : maxCount_(shareOf(maxCount, share)), maxBytes_(shareOf(maxBytes, share)) {}

const Holding& Shares::of(const std::string& writer) const {
  auto it = held_.find(writer);
  return it == held_.end() ? kNothing : it->second;
}

bool Shares::withinShare(const Holding& after) const { return after.count <= maxCount_ && after.bytes <= maxBytes_; }

void Shares::add(const std::string& writer, size_t count, size_t bytes) {
  Holding& h = held_[writer];
  h.count += count;
  h.bytes += bytes;
}

void Shares::remove(const std::string& writer, size_t count, size_t bytes) {
  auto it = held_.find(writer);
  if (it == held_.end()) return;
  it->second.count -= std::min(count, it->second.count);
  it->second.bytes -= std::min(bytes, it->second.bytes);
  // An entry that reaches zero is dropped, so writers() stops counting it.
  if (it->second.count == 0 && it->second.bytes == 0) held_.erase(it);
}

}  // namespace server
