// What a room keeps, held to its caps, to each writer's share and to the
// server's budget. A write that would pass one is refused to its writer and
// changes nothing, so it costs no one who writes after it.
#include "net/server/room.h"

namespace server {

using net::Properties;
using net::Refusal;

// Room values: every key is charged to the writer that last set it, so a
// value that a hostile writer made huge stops counting against it once an
// honest one writes it back.
Verdict Room::checkRoomValues(const std::string& writer, const Properties& changes, const Properties& next) const {
  const Holding before = valueShares_.of(writer);
  Holding after = before;
  for (const auto& [key, value] : changes) {
    if (auto c = keyCharges_.find(key); c != keyCharges_.end() && c->second.writer == writer) {
      after.count -= 1;
      after.bytes -= c->second.bytes;
    }
    if (auto n = next.find(key); n != next.end()) {
      after.count += 1;
      after.bytes += encodedSize(key, n->second);
    }
  }
  const bool grows = after.count > before.count || after.bytes > before.bytes;
  if (grows && !valueShares_.withinShare(after)) return Verdict::refuse(Refusal::OverShare, "room values");
  const size_t nextBytes = encodedSize(next);
  if (next.size() > limits_.maxRoomPropKeys || nextBytes > limits_.maxRoomPropBytes)
    return Verdict::refuse(Refusal::OverCap, "room values");
  return checkGrowth(nextBytes > propBytes_ ? nextBytes - propBytes_ : 0);
}

void Room::chargeRoomValues(const std::string& writer, const Properties& changes, const Properties& next) {
  for (const auto& [key, value] : changes) {
    if (auto c = keyCharges_.find(key); c != keyCharges_.end()) {
      valueShares_.remove(c->second.writer, 1, c->second.bytes);
      keyCharges_.erase(c);
    }
    if (auto n = next.find(key); n != next.end()) {
      const size_t bytes = encodedSize(key, n->second);
      keyCharges_[key] = KeyCharge{writer, bytes};
      valueShares_.add(writer, 1, bytes);
    }
  }
}

// A peer's own values have a cap of their own and leave with the peer.
Verdict Room::checkPeerValues(const Properties& values) const {
  if (values.size() > limits_.maxPeerPropKeys || encodedSize(values) > limits_.maxPeerPropBytes)
    return Verdict::refuse(Refusal::OverCap, "peer values");
  return Verdict::done();
}

// One more kept entry (an instantiation or a buffered call) of `bytes`.
Verdict Room::checkKeep(const std::string& writer, size_t bytes) const {
  if (auto refusal = buffer_.refusalFor(writer, bytes)) return Verdict::refuse(*refusal, "kept calls and objects");
  return checkGrowth(bytes);
}

Verdict Room::checkGrowth(size_t extraBytes) const {
  if (!charge_.fits(stateBytes() + extraBytes)) return Verdict::refuse(Refusal::ServerBudget);
  return Verdict::done();
}

}  // namespace server
