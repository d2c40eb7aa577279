#pragma once
// What a room keeps for peers that join later: network instantiations and
// buffered calls, in the order the server received them. A late joiner gets
// the same packets, in the same order, as the peers that were there.

#include <cstdint>
#include <vector>

#include "net/protocol.h"
#include "net/transport.h"

namespace server {

struct BufferedEntry {
  enum class Kind : uint8_t { Instantiation, Call };
  Kind kind = Kind::Call;
  net::PeerNumber sender = 0;
  int32_t viewId = 0;            // a call's view, or an object's first view
  std::vector<int32_t> viewIds;  // an object's views
  net::Packet packet;            // the event as it was relayed
};

class RoomBuffer {
 public:
  const std::vector<BufferedEntry>& entries() const { return entries_; }
  size_t size() const { return entries_.size(); }
  size_t bytes() const { return bytes_; }

  void add(BufferedEntry entry);
  // Removes the instantiation of the object whose first view is `objectViewId`,
  // and every call on any of `viewIds`.
  void removeObject(int32_t objectViewId, const std::vector<int32_t>& viewIds);
  // Every call on `viewId`; with `onlyFrom` set, only that peer's.
  void removeCalls(int32_t viewId, net::PeerNumber onlyFrom = 0);
  // Every call that `sender` made (a peer that leaves a room that cleans up).
  void removeCallsFrom(net::PeerNumber sender);

 private:
  template <class Pred>
  void removeIf(Pred pred);
  std::vector<BufferedEntry> entries_;
  size_t bytes_ = 0;
};

}  // namespace server
