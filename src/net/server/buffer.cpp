/*
 * Keeps buffered entries in arrival order, with a running byte total and a count and size per
 * writer. A caller asks refusalFor first, since add checks no limit itself. Each removal goes
 * through removeIf, which takes the entries back out of the same totals.
 */
#include "net/server/buffer.h"

#include <algorithm>

namespace server {

namespace {
size_t sizeOf(const BufferedEntry& e) { return e.packet ? e.packet->size() : 0; }
}  // namespace

RoomBuffer::RoomBuffer(const Limits& limits)
    : limits_(limits), shares_(limits.maxBufferedEntries, limits.maxBufferedBytes, limits.writerShare) {}

// Tests the totals as they would be after the write, so filling a cap exactly passes: with a cap
// of 100 entries, the 100th fits and the 101st is OverCap. A writer over both limits hears
// OverShare.
std::optional<net::Refusal> RoomBuffer::refusalFor(const std::string& writer, size_t bytes) const {
  Holding after = shares_.of(writer);
  after.count += 1;
  after.bytes += bytes;
  if (!shares_.withinShare(after)) return net::Refusal::OverShare;
  if (entries_.size() + 1 > limits_.maxBufferedEntries || bytes_ + bytes > limits_.maxBufferedBytes)
    return net::Refusal::OverCap;
  return std::nullopt;
}

void RoomBuffer::add(BufferedEntry entry) {
  bytes_ += sizeOf(entry);
  shares_.add(entry.writer, 1, sizeOf(entry));
  // Comes last because the move may empty the writer and packet read above.
  entries_.push_back(std::move(entry));
}

template <class Pred>
void RoomBuffer::removeIf(Pred pred) {
  // Unlike remove_if, a partition leaves the rejected entries intact at the end, so their sizes
  // and writers can still be subtracted; stable keeps the survivors in order.
  auto firstRemoved = std::stable_partition(entries_.begin(), entries_.end(),
                                            [&](const BufferedEntry& e) { return !pred(e); });
  for (auto it = firstRemoved; it != entries_.end(); ++it) {
    bytes_ -= sizeOf(*it);
    shares_.remove(it->writer, 1, sizeOf(*it));
  }
  entries_.erase(firstRemoved, entries_.end());
}

void RoomBuffer::removeObject(int32_t objectViewId, const std::vector<int32_t>& viewIds) {
  removeIf([&](const BufferedEntry& e) {
    if (e.kind == BufferedEntry::Kind::Instantiation) return e.viewId == objectViewId;
    return std::find(viewIds.begin(), viewIds.end(), e.viewId) != viewIds.end();
  });
}

// With onlyFrom 0, calls from every sender go.
void RoomBuffer::removeCalls(int32_t viewId, net::PeerNumber onlyFrom) {
  removeIf([&](const BufferedEntry& e) {
    return e.kind == BufferedEntry::Kind::Call && e.viewId == viewId && (onlyFrom == 0 || e.sender == onlyFrom);
  });
}

void RoomBuffer::removeCallsFrom(net::PeerNumber sender) {
  removeIf([&](const BufferedEntry& e) { return e.kind == BufferedEntry::Kind::Call && e.sender == sender; });
}

bool RoomBuffer::mentions(net::PeerNumber peer) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const BufferedEntry& e) { return e.sender == peer; });
}

}  // namespace server
