// Room membership, properties and scene.
#include "net/server/room.h"

#include <algorithm>

namespace server {

using net::PeerNumber;
using net::Properties;

namespace {
// What a room and a peer cost the server beyond their values, roughly: the
// records, the maps, the name.
constexpr size_t kRoomOverheadBytes = 2048;
constexpr size_t kPeerOverheadBytes = 512;
}  // namespace

// The key "team" counts as 2 + 4 = 6 bytes, plus the encoded size of its value.
size_t encodedSize(const std::string& key, const net::Value& value) {
  return 2 + key.size() + net::encodedValueSize(value);
}

size_t encodedSize(const Properties& props) {
  size_t total = 0;
  for (const auto& [key, value] : props) total += encodedSize(key, value);
  return total;
}

// The room holds `clock` and `limits` by reference, so both must outlive it. createdAt_, epoch_
// and emptySince_ each copy the time at this moment, so a room nobody has entered yet counts as
// empty from its making.
Room::Room(std::string name, const net::RoomOptions& options, ConnectionId creator, const double& clock,
           const Limits& limits, StateBudget& budget)
    : name_(std::move(name)),
      options_(options),
      creator_(creator),
      clock_(clock),
      createdAt_(clock),
      epoch_(clock),
      limits_(limits),
      valueShares_(limits.maxRoomPropKeys, limits.maxRoomPropBytes, limits.writerShare),
      buffer_(limits),
      emptySince_(clock),
      charge_(budget) {
  // With the default cap of 32, a request for 0 or 40 peers becomes 32, while 8 stays 8.
  if (options_.maxPeers == 0 || options_.maxPeers > limits_.maxPeersPerRoom) options_.maxPeers = limits_.maxPeersPerRoom;
  // std::clamp needs a maxTtlMs of at least 0. With the default 60000, -5 becomes 0 and 90000
  // becomes 60000.
  options_.playerTtlMs = std::clamp(options_.playerTtlMs, 0, limits_.maxTtlMs);
  options_.emptyRoomTtlMs = std::clamp(options_.emptyRoomTtlMs, 0, limits_.maxTtlMs);
  recharge();
}

// Adds up running totals instead of walking the values, so whatever changes peers_, propBytes_,
// peerPropBytes_ or buffer_ must call recharge() afterwards, or the server's budget goes out of
// step. Two peers without values cost 2048 + 2 * 512 = 3072 bytes, plus the buffer.
size_t Room::stateBytes() const {
  return kRoomOverheadBytes + peers_.size() * kPeerOverheadBytes + propBytes_ + peerPropBytes_ + buffer_.bytes();
}

bool Room::full() const { return peers_.size() >= options_.maxPeers; }

// The pointer stays good while other peers come and go, since std::map does not move its entries,
// but not past the removal of this peer.
const RoomPeer* Room::peer(PeerNumber number) const {
  auto it = peers_.find(number);
  return it == peers_.end() ? nullptr : &it->second;
}

// Running out of peer numbers counts as full, and full is reported ahead of closed. The `open`
// option matters just to those who join by name.
Verdict Room::checkAdmission(bool byName) const {
  if (full() || freeNumber() == 0) return Verdict::refuse(net::Refusal::RoomFull);
  if (closed_ || (byName && !options_.open)) return Verdict::refuse(net::Refusal::RoomClosed);
  return Verdict::done();
}

// Tries the values on a copy and changes nothing. The room values are judged as they would stand
// after the merge.
Verdict Room::checkInitialProps(const std::string& writer, const Properties& roomProps,
                                const Properties& playerProps) const {
  if (!roomProps.empty()) {
    Properties next = props_;
    net::applyChanges(next, roomProps);
    if (Verdict v = checkRoomValues(writer, roomProps, next); !v.ok()) return v;
  }
  if (Verdict v = checkPeerValues(playerProps); !v.ok()) return v;
  // An upper estimate: a room value that replaces an existing one is still counted in full. The
  // peer overhead is for the newcomer about to be admitted.
  return checkGrowth(kPeerOverheadBytes + encodedSize(roomProps) + encodedSize(playerProps));
}

// Cannot refuse, so the same values and writer must have passed checkInitialProps. It also tells
// nobody: set the values before `admit`, so that the joiner's snapshot carries them.
void Room::setInitialProps(Properties props, const std::string& writer) {
  Properties next = props_;
  net::applyChanges(next, props);
  chargeRoomValues(writer, props, next);
  props_ = std::move(next);
  propBytes_ = encodedSize(props_);
  recharge();
}

PeerNumber Room::admit(ConnectionId conn, const std::string& nickname, const std::string& address,
                       Properties playerProps, Outbox& out) {
  // checkAdmission must have passed, since 0 here means no number is left, and 0 stands for
  // "nobody" elsewhere in the room.
  const PeerNumber number = freeNumber();
  std::erase_if(playerProps, [](const auto& kv) { return kv.second.isNil(); });
  RoomPeer& joiner = peers_[number];
  joiner = RoomPeer{conn, number, nickname, address, std::move(playerProps), 0, now()};
  joiner.propBytes = encodedSize(joiner.props);
  peerPropBytes_ += joiner.propBytes;
  // The first peer in gets the role before the snapshot is built, so its Joined message already
  // names it as master.
  if (master_ == 0) appoint(number, 0);
  recharge();

  // The joiner is in peers_ by now, so the peer list it receives includes itself. The snapshot
  // goes ahead of the kept entries, which build on it.
  sendSnapshot(joiner, out);
  replayBuffer(joiner, out);
  // The room and what it kept, in the room domain, come before any call or object sent from now on.
  out.fence(joiner.conn, net::domainBit(net::kRoomDomain), kSenderDomains);
  const net::Packet entered = Outbox::encode(net::ev::PeerEntered{{number, joiner.nickname, joiner.props}});
  sendToAll(entered, net::Channel::Reliable, out, number);
  // Everyone hears of the newcomer before it speaks (its number may have been a leaver's).
  fenceAll(net::domainBit(net::kRoomDomain), net::domainBit(senderDomain(number)), out, number);
  return number;
}

void Room::sendSnapshot(const RoomPeer& joiner, Outbox& out) const {
  net::ev::Joined joined;
  joined.room = name_;
  joined.options = options_;
  joined.localPeer = joiner.number;
  joined.master = master_;
  joined.epoch = epoch_;
  joined.sceneIndex = sceneIndex_;
  for (const auto& [number, p] : peers_) joined.peers.push_back({number, p.nickname, p.props});
  joined.roomProps = props_;
  out.send(joiner.conn, joined);
}

void Room::remove(PeerNumber number, Outbox& out) {
  auto it = peers_.find(number);
  if (it == peers_.end()) return;
  // Must leave no view owned by the leaver, because checkInvariants rejects an owner who is not a
  // member.
  releaseObjectsOf(number, out);
  peerPropBytes_ -= it->second.propBytes;
  peers_.erase(it);
  // Stays 0 in the PeerLeft message when the role did not move or nobody is left to take it.
  PeerNumber newMaster = 0;
  if (number == master_) {
    // The map is sorted by number: if master 2 leaves 5 and 7 behind, 5 takes over.
    appoint(peers_.empty() ? 0 : peers_.begin()->first, 0);  // the lowest number left
    newMaster = master_;
  }
  // The number is free again, and a later joiner who gets it must not pass for the one who handed
  // the role over.
  if (number == handedBy_) handedBy_ = 0;
  recharge();
  // The leaver is already out of peers_, so this reaches just those who stay.
  sendToAll(Outbox::encode(net::ev::PeerLeft{number, newMaster}), net::Channel::Reliable, out);
  if (newMaster != 0) fenceAll(net::kAllDomains, kSenderDomains, out);  // the new master's calls come after
  if (peers_.empty()) emptySince_ = now();
}

// The renamed peer is not told. Names fall under the fixed overhead per peer, so no recharge is
// needed.
void Room::rename(PeerNumber number, const std::string& nickname, Outbox& out) {
  auto it = peers_.find(number);
  if (it == peers_.end()) return;
  it->second.nickname = nickname;
  sendToAll(Outbox::encode(net::ev::PeerRenamed{number, nickname}), net::Channel::Reliable, out, number);
}

// No peer has number 0, so `except` = 0 sends to everyone.
void Room::sendToAll(const net::Packet& packet, net::Channel channel, Outbox& out, PeerNumber except) const {
  for (const auto& [number, p] : peers_) {
    if (number != except) out.send(p.conn, channel, packet);
  }
}

Verdict Room::setRoomProps(PeerNumber sender, const net::op::SetRoomProps& op, Outbox& out) {
  if (Verdict v = checkRoomWriter(sender, op.changes); !v.ok()) return v;
  if (!net::matchesExpected(props_, op.expected)) return Verdict::refuse(net::Refusal::PropertiesConflict);
  // A conditional writer has not changed its copy yet, so it always hears back.
  return changeRoomProps(sender, op.changes, options_.echoProperties || !op.expected.empty(), out);
}

// The writer always hears the whole array back: its copy holds its own
// change on top of what it knew, and only the server's array has everyone's.
Verdict Room::changeArrayElement(PeerNumber sender, const net::op::ChangeArrayElement& op, Outbox& out) {
  if (Verdict v = checkElementWriter(sender, op); !v.ok()) return v;
  auto it = props_.find(op.key);
  // Null both for a missing key and for a value of another type; either way the write is refused
  // below.
  const std::vector<int32_t>* array = it == props_.end() ? nullptr : it->second.get<std::vector<int32_t>>();
  if (!array || op.index >= array->size()) return Verdict::refuse(net::Refusal::NoSuchElement, op.key);
  // Works on a copy, because changeRoomProps may still refuse the result and the stored array must
  // then stay as it was.
  std::vector<int32_t> next = *array;
  next[op.index] = net::changedElement(next[op.index], op.how, op.value);
  return changeRoomProps(sender, {{op.key, net::Value::i32Array(std::move(next))}}, true, out);
}

// Builds the result aside, checks it, and only then charges and stores it, so a refused write
// leaves no trace. `sender` must be a member, since peers_.at throws otherwise.
Verdict Room::changeRoomProps(PeerNumber sender, const Properties& changes, bool echo, Outbox& out) {
  Properties next = props_;
  net::applyChanges(next, changes);
  const std::string& writer = peers_.at(sender).address;
  if (Verdict v = checkRoomValues(writer, changes, next); !v.ok()) return v;
  // Has to come before the move below, which takes the contents of `next`.
  chargeRoomValues(writer, changes, next);
  props_ = std::move(next);
  propBytes_ = encodedSize(props_);
  recharge();
  // Sends the changes, not the whole set; receivers apply them to their own copy.
  sendToAll(Outbox::encode(net::ev::RoomPropsChanged{sender, changes}), net::Channel::Reliable, out,
            echo ? 0 : sender);
  return Verdict::done();
}

Verdict Room::setPeerProps(PeerNumber sender, const net::op::SetPeerProps& op, Outbox& out) {
  auto it = peers_.find(op.peer);
  if (it == peers_.end()) return Verdict::refuse(net::Refusal::UnknownPeer);
  // A peer's properties are its own; only the master may write another's, and
  // not those that only the peer itself decides (its seat).
  if (op.peer != sender) {
    if (!writesAsMaster(sender)) return Verdict::refuse(net::Refusal::NotAllowed, "peer properties");
    for (const auto& [key, value] : op.changes)
      if (limits_.ownPeerKeys.count(key)) return Verdict::refuse(net::Refusal::NotAllowed, "peer property " + key);
  }
  if (!net::matchesExpected(it->second.props, op.expected)) return Verdict::refuse(net::Refusal::PropertiesConflict);
  Properties next = it->second.props;
  net::applyChanges(next, op.changes);
  if (Verdict v = checkPeerValues(next); !v.ok()) return v;
  const size_t bytes = encodedSize(next);
  // Asks the budget for the growth alone: going from 100 to 140 bytes asks for 40, and from 140 to
  // 100 for 0. A plain subtraction would wrap around to a huge size_t.
  if (Verdict v = checkGrowth(bytes > it->second.propBytes ? bytes - it->second.propBytes : 0); !v.ok()) return v;
  it->second.props = std::move(next);
  // Needs the old size, so it must run before the next line overwrites it.
  peerPropBytes_ = peerPropBytes_ - it->second.propBytes + bytes;
  it->second.propBytes = bytes;
  recharge();
  const bool echo = options_.echoProperties || !op.expected.empty();
  // Leaves out the writer, not the owner: a peer whose values the master changed does hear of it.
  sendToAll(Outbox::encode(net::ev::PeerPropsChanged{sender, op.peer, op.changes}), net::Channel::Reliable, out,
            echo ? 0 : sender);
  return Verdict::done();
}

Verdict Room::loadScene(PeerNumber sender, const net::op::LoadScene& op, Outbox& out) {
  // Stricter than the property writes: a master just replaced gets no moment of grace here.
  if (sender != master_) return Verdict::refuse(net::Refusal::NotAllowed, "load scene");
  if (!limits_.roomScenes.count(op.sceneIndex))
    return Verdict::refuse(net::Refusal::SceneNotAllowed, "scene " + std::to_string(op.sceneIndex));
  // An index of 0 or more opens the room to random joins and ends acceptsJoinWhileStarting.
  sceneIndex_ = op.sceneIndex;
  sendToAll(Outbox::encode(net::ev::SceneLoaded{sender, op}), net::Channel::Reliable, out, sender);
  fenceAll(net::kAllDomains, kSenderDomains, out, sender);  // what is made after the load is made in the new scene
  return Verdict::done();
}

// Counts the totals afresh from the values and returns the first mismatch it finds, so a missed
// update of propBytes_ or peerPropBytes_ shows up here.
std::string Room::checkInvariants() const {
  if (peers_.empty() != (master_ == 0)) return "master set in an empty room, or missing";
  if (master_ != 0 && !isMember(master_)) return "master is not a member";
  size_t peerBytes = 0;
  for (const auto& [number, p] : peers_) {
    if (number != p.number || number <= 0 || number > net::kMaxPeerNumber) return "bad peer number";
    if (p.propBytes != encodedSize(p.props)) return "peer values miscounted";
    peerBytes += p.propBytes;
  }
  if (peerBytes != peerPropBytes_ || propBytes_ != encodedSize(props_)) return "values miscounted";
  // Fails when a change of state was not followed by recharge().
  if (charge_.bytes() != stateBytes()) return "budget out of step";
  if (peers_.size() > options_.maxPeers) return "over capacity";
  if (buffer_.size() > limits_.maxBufferedEntries || buffer_.bytes() > limits_.maxBufferedBytes)
    return "buffer over cap";
  if (props_.size() > limits_.maxRoomPropKeys || propBytes_ > limits_.maxRoomPropBytes) return "values over cap";
  for (const auto& [id, v] : views_) {
    if (v.owner != 0 && !isMember(v.owner)) return "view owned by a peer that left";
    if (v.objectViewId != 0 && !views_.count(v.objectViewId)) return "view of a missing object";
  }
  // A kept instantiation is replayed to late joiners, so its object must still be among the known
  // views.
  for (const BufferedEntry& e : buffer_.entries()) {
    if (e.kind == BufferedEntry::Kind::Instantiation && !views_.count(e.viewId)) return "kept object has no views";
  }
  return {};
}

}  // namespace server
