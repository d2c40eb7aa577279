#include "net/server/buffer.h"

#include <algorithm>

namespace server {

void RoomBuffer::add(BufferedEntry entry) {
  bytes_ += entry.packet ? entry.packet->size() : 0;
  entries_.push_back(std::move(entry));
}

template <class Pred>
void RoomBuffer::removeIf(Pred pred) {
  auto firstRemoved = std::stable_partition(entries_.begin(), entries_.end(),
                                            [&](const BufferedEntry& e) { return !pred(e); });
  for (auto it = firstRemoved; it != entries_.end(); ++it) bytes_ -= it->packet ? it->packet->size() : 0;
  entries_.erase(firstRemoved, entries_.end());
}

void RoomBuffer::removeObject(int32_t objectViewId, const std::vector<int32_t>& viewIds) {
  removeIf([&](const BufferedEntry& e) {
    if (e.kind == BufferedEntry::Kind::Instantiation) return e.viewId == objectViewId;
    return std::find(viewIds.begin(), viewIds.end(), e.viewId) != viewIds.end();
  });
}

void RoomBuffer::removeCalls(int32_t viewId, net::PeerNumber onlyFrom) {
  removeIf([&](const BufferedEntry& e) {
    return e.kind == BufferedEntry::Kind::Call && e.viewId == viewId && (onlyFrom == 0 || e.sender == onlyFrom);
  });
}

void RoomBuffer::removeCallsFrom(net::PeerNumber sender) {
  removeIf([&](const BufferedEntry& e) { return e.kind == BufferedEntry::Kind::Call && e.sender == sender; });
}

}  // namespace server
