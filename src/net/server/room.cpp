// Room membership, master, properties and scene.
#include "net/server/room.h"

#include <algorithm>

namespace server {

using net::PeerNumber;
using net::Properties;

size_t encodedSize(const Properties& props) {
  size_t total = 0;
  for (const auto& [key, value] : props) total += 2 + key.size() + net::encodeValue(value).size();
  return total;
}

Room::Room(std::string name, const net::RoomOptions& options, double epoch, const Limits& limits)
    : name_(std::move(name)), options_(options), epoch_(epoch), limits_(limits), emptySince_(epoch) {
  if (options_.maxPeers == 0 || options_.maxPeers > limits_.maxPeersPerRoom) options_.maxPeers = limits_.maxPeersPerRoom;
  options_.playerTtlMs = std::clamp(options_.playerTtlMs, 0, limits_.maxTtlMs);
  options_.emptyRoomTtlMs = std::clamp(options_.emptyRoomTtlMs, 0, limits_.maxTtlMs);
}

bool Room::full() const { return peers_.size() >= options_.maxPeers || nextNumber_ > net::kMaxPeerNumber; }

const RoomPeer* Room::peer(PeerNumber number) const {
  auto it = peers_.find(number);
  return it == peers_.end() ? nullptr : &it->second;
}

Verdict Room::checkAdmission(bool byName) const {
  if (full()) return Verdict::refuse(net::Refusal::RoomFull);
  if (byName && !options_.open) return Verdict::refuse(net::Refusal::RoomClosed);
  return Verdict::done();
}

Verdict Room::checkInitialProps(const Properties& roomProps, const Properties& playerProps) const {
  if (roomProps.size() > limits_.maxRoomPropKeys || encodedSize(roomProps) > limits_.maxRoomPropBytes)
    return Verdict::kick("room properties over cap");
  if (playerProps.size() > limits_.maxPeerPropKeys || encodedSize(playerProps) > limits_.maxPeerPropBytes)
    return Verdict::kick("player properties over cap");
  return Verdict::done();
}

PeerNumber Room::admit(ConnectionId conn, const std::string& nickname, Properties playerProps, Outbox& out) {
  const PeerNumber number = nextNumber_++;
  std::erase_if(playerProps, [](const auto& kv) { return kv.second.isNil(); });
  RoomPeer& joiner = peers_[number];
  joiner = RoomPeer{conn, number, nickname, std::move(playerProps)};
  if (master_ == 0) master_ = number;

  sendSnapshot(joiner, out);
  replayBuffer(joiner, out);
  const net::Packet entered = Outbox::encode(net::ev::PeerEntered{{number, joiner.nickname, joiner.props}});
  sendToAll(entered, net::Channel::Reliable, out, number);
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

void Room::remove(PeerNumber number, double now, Outbox& out) {
  if (!isMember(number)) return;
  releaseObjectsOf(number, out);
  peers_.erase(number);
  PeerNumber newMaster = 0;
  if (number == master_) {
    master_ = peers_.empty() ? 0 : peers_.begin()->first;  // the lowest number left
    newMaster = master_;
  }
  sendToAll(Outbox::encode(net::ev::PeerLeft{number, newMaster}), net::Channel::Reliable, out);
  if (peers_.empty()) emptySince_ = now;
}

void Room::rename(PeerNumber number, const std::string& nickname, Outbox& out) {
  auto it = peers_.find(number);
  if (it == peers_.end()) return;
  it->second.nickname = nickname;
  sendToAll(Outbox::encode(net::ev::PeerRenamed{number, nickname}), net::Channel::Reliable, out, number);
}

void Room::sendToAll(const net::Packet& packet, net::Channel channel, Outbox& out, PeerNumber except) const {
  for (const auto& [number, p] : peers_) {
    if (number != except) out.send(p.conn, channel, packet);
  }
}

Verdict Room::setRoomProps(PeerNumber sender, const net::op::SetRoomProps& op, Outbox& out) {
  if (!net::matchesExpected(props_, op.expected)) return Verdict::refuse(net::Refusal::PropertiesConflict);
  Properties next = props_;
  net::applyChanges(next, op.changes);
  if (next.size() > limits_.maxRoomPropKeys || encodedSize(next) > limits_.maxRoomPropBytes)
    return Verdict::kick("room properties over cap");
  props_ = std::move(next);
  // A conditional writer has not changed its copy yet, so it always hears back.
  const bool echo = options_.echoProperties || !op.expected.empty();
  sendToAll(Outbox::encode(net::ev::RoomPropsChanged{sender, op.changes}), net::Channel::Reliable, out,
            echo ? 0 : sender);
  return Verdict::done();
}

Verdict Room::setPeerProps(PeerNumber sender, const net::op::SetPeerProps& op, Outbox& out) {
  auto it = peers_.find(op.peer);
  if (it == peers_.end()) return Verdict::refuse(net::Refusal::UnknownPeer);
  // A peer's properties are its own; only the master may write another's.
  if (op.peer != sender && sender != master_) return Verdict::refuse(net::Refusal::NotAllowed, "peer properties");
  if (!net::matchesExpected(it->second.props, op.expected)) return Verdict::refuse(net::Refusal::PropertiesConflict);
  Properties next = it->second.props;
  net::applyChanges(next, op.changes);
  if (next.size() > limits_.maxPeerPropKeys || encodedSize(next) > limits_.maxPeerPropBytes)
    return Verdict::kick("player properties over cap");
  it->second.props = std::move(next);
  const bool echo = options_.echoProperties || !op.expected.empty();
  sendToAll(Outbox::encode(net::ev::PeerPropsChanged{sender, op.peer, op.changes}), net::Channel::Reliable, out,
            echo ? 0 : sender);
  return Verdict::done();
}

Verdict Room::setMaster(PeerNumber sender, const net::op::SetMaster& op, Outbox& out) {
  if (!isMember(op.peer)) return Verdict::refuse(net::Refusal::UnknownPeer);
  // The master hands the role to anyone; any peer may also claim it for itself,
  // which is how a room recovers from a master that went silent.
  if (sender != master_ && op.peer != sender) return Verdict::refuse(net::Refusal::NotAllowed, "set master");
  if (op.peer == master_) return Verdict::done();
  master_ = op.peer;
  sendToAll(Outbox::encode(net::ev::MasterChanged{sender, master_}), net::Channel::Reliable, out);
  return Verdict::done();
}

Verdict Room::loadScene(PeerNumber sender, const net::op::LoadScene& op, Outbox& out) {
  if (sender != master_) return Verdict::refuse(net::Refusal::NotAllowed, "load scene");
  sceneIndex_ = op.sceneIndex;
  sendToAll(Outbox::encode(net::ev::SceneLoaded{sender, op}), net::Channel::Reliable, out, sender);
  return Verdict::done();
}

std::string Room::checkInvariants() const {
  if (peers_.empty() != (master_ == 0)) return "master set in an empty room, or missing";
  if (master_ != 0 && !isMember(master_)) return "master is not a member";
  for (const auto& [number, p] : peers_) {
    if (number != p.number || number <= 0 || number >= nextNumber_) return "bad peer number";
  }
  if (peers_.size() > options_.maxPeers) return "over capacity";
  if (buffer_.size() > limits_.maxBufferedEntries) return "buffer over cap";
  for (const auto& [id, v] : views_) {
    if (v.owner != 0 && !isMember(v.owner)) return "view owned by a peer that left";
    if (v.objectViewId != 0 && !views_.count(v.objectViewId)) return "view of a missing object";
  }
  for (const BufferedEntry& e : buffer_.entries()) {
    if (e.kind == BufferedEntry::Kind::Instantiation && !views_.count(e.viewId)) return "kept object has no views";
  }
  return {};
}

}  // namespace server
