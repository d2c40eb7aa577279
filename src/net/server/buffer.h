#pragma once
// What a room keeps for peers that join later: network instantiations and
// buffered calls, in the order the server received them. A late joiner gets
// the same packets, in the same order, as the peers that were there.
//
// The room's caps on kept entries are shared out among writers (see Shares):
// a writer whose next entry would pass its share, or the room's cap, is
// refused, and what the others keep is untouched.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/protocol.h"
#include "net/server/limits.h"
#include "net/server/shares.h"
#include "net/transport.h"

namespace server {

struct BufferedEntry {
  enum class Kind : uint8_t { Instantiation, Call };
  Kind kind = Kind::Call;
  net::PeerNumber sender = 0;
  std::string writer;            // the sender's address, which its share is counted by
  int32_t viewId = 0;            // a call's view, or an object's first view
  std::vector<int32_t> viewIds;  // an object's views
  net::Packet packet;            // the event as it was relayed
};

class RoomBuffer {
 public:
  explicit RoomBuffer(const Limits& limits);

  const std::vector<BufferedEntry>& entries() const { return entries_; }
  size_t size() const { return entries_.size(); }
  size_t bytes() const { return bytes_; }

  // Why `writer` may not keep one more entry of `bytes` (OverShare, OverCap), or nothing.
  std::optional<net::Refusal> refusalFor(const std::string& writer, size_t bytes) const;
  void add(BufferedEntry entry);
  // Removes the instantiation of the object whose first view is `objectViewId`,
  // and every call on any of `viewIds`.
  void removeObject(int32_t objectViewId, const std::vector<int32_t>& viewIds);
  // Every call on `viewId`; with `onlyFrom` set, only that peer's.
  void removeCalls(int32_t viewId, net::PeerNumber onlyFrom = 0);
  // Every call that `sender` made (a peer that leaves a room that cleans up).
  void removeCallsFrom(net::PeerNumber sender);
  // Whether any entry was made by `peer` (whose number is then not free).
  bool mentions(net::PeerNumber peer) const;

 private:
  template <class Pred>
  void removeIf(Pred pred);
  const Limits& limits_;
  std::vector<BufferedEntry> entries_;
  size_t bytes_ = 0;
  Shares shares_;
};

}  // namespace server
