// What the game gives each peer to write. The master seats players, runs the
// bots and judges every hit and orb, so the values that follow from those
// are its alone; anyone else writing them is refused, with a log line and a
// count by reason, and nothing changes for the others.
#include <algorithm>
#include <cctype>

#include "net/server/room.h"

namespace server {

using net::PeerNumber;
using net::Refusal;

namespace {
// A stem followed by nothing but digits: one bot's value.
bool isStemKey(const std::string& key, const std::set<std::string>& stems) {
  for (const std::string& stem : stems) {
    if (key.size() <= stem.size() || key.compare(0, stem.size(), stem) != 0) continue;
    if (std::all_of(key.begin() + static_cast<long>(stem.size()), key.end(),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
      return true;
  }
  return false;
}
}  // namespace

bool Room::isMasterKey(const std::string& key) const {
  return limits_.masterRoomKeys.count(key) != 0 || isStemKey(key, limits_.masterKeyStems);
}

// Whole values: the master's keys from the master only, and the levels as
// a whole only from it too (anyone else adds one element at a time).
Verdict Room::checkRoomWriter(PeerNumber sender, const net::Properties& changes) const {
  if (writesAsMaster(sender)) return Verdict::done();
  for (const auto& [key, value] : changes) {
    if (isMasterKey(key)) return Verdict::refuse(Refusal::MasterKey, key);
    if (key == limits_.levelKey) return Verdict::refuse(Refusal::LevelRule, "whole " + key);
  }
  return Verdict::done();
}

// One element: a player raises only its own seat's level, by at most what
// one orb gives.
Verdict Room::checkElementWriter(PeerNumber sender, const net::op::ChangeArrayElement& op) const {
  if (writesAsMaster(sender)) return Verdict::done();
  if (isMasterKey(op.key)) return Verdict::refuse(Refusal::MasterKey, op.key);
  if (op.key != limits_.levelKey) return Verdict::done();
  const bool ownSeat = peers_.at(sender).seat == static_cast<int32_t>(op.index);
  const bool gain = op.how == net::ElementChange::Add && op.value > 0 && op.value <= limits_.maxLevelGain;
  if (!ownSeat || !gain)
    return Verdict::refuse(Refusal::LevelRule, op.key + "[" + std::to_string(op.index) + "] " +
                                                   (op.how == net::ElementChange::Add ? "+" : "=") +
                                                   std::to_string(op.value));
  return Verdict::done();
}

Verdict Room::checkCaller(PeerNumber sender, const std::string& method) const {
  if (callsAsMaster(sender) || !limits_.masterCalls.count(method)) return Verdict::done();
  return Verdict::refuse(Refusal::MasterCall, method);
}

// The master seating a peer: from then on that seat is the peer's own.
void Room::noteSeat(PeerNumber sender, const net::op::RemoteCall& op) {
  if (op.target != net::CallTarget::Peer || op.call.method != limits_.seatCall || !callsAsMaster(sender)) return;
  auto it = peers_.find(op.targetPeer);
  if (it == peers_.end() || op.call.args.size() <= limits_.seatArgument) return;
  it->second.seat = op.call.args[limits_.seatArgument].toInt(-1);
}

// Bots are the master's; a player needs no more than its unit.
// The refusal names the object, so that its maker lets its own copy go.
Verdict Room::checkObjectCount(PeerNumber sender, int32_t objectViewId) const {
  // A master that just lost the role may still send a bot it decided on before.
  if (writesAsMaster(sender)) return Verdict::done();
  size_t held = 0;
  for (const BufferedEntry& e : buffer_.entries())
    if (e.kind == BufferedEntry::Kind::Instantiation && e.sender == sender) ++held;
  if (held < limits_.maxObjectsPerPlayer) return Verdict::done();
  return Verdict::refuse(Refusal::ObjectCap, std::to_string(objectViewId));
}

}  // namespace server
