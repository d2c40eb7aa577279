// The room client's connection and the operations of the local peer.
#include "net/room_client.h"

#include <limits>

#include "engine/log.h"
#include "net/offline_transport.h"

namespace net {

RoomClient::RoomClient(engine::Log* log) : log_(log) {}

RoomClient::~RoomClient() {
  if (transport_) transport_->close();
}

void RoomClient::warn(const std::string& text) const {
  if (log_) log_->warning("network: " + text);
}

// ---- connection ----

void RoomClient::connect(std::unique_ptr<ClientTransport> transport) { start(std::move(transport), false); }

void RoomClient::startOffline() {
  start(std::make_unique<OfflineTransport>([this] { return now_; }), true);
}

void RoomClient::start(std::unique_ptr<ClientTransport> transport, bool offline) {
  if (transport_) transport_->close();
  resetRoom();
  offline_ = offline;
  clock_.reset();
  kickReason_.clear();
  createdPending_ = false;
  matchmaking_.reset();
  moving_ = false;
  transport_ = std::move(transport);
  state_ = State::Connecting;
  transport_->open();
  if (transport_->deliversAtOnce()) receive();
}

void RoomClient::disconnect() {
  if (state_ == State::Disconnected) return;
  dropConnection(kAskedToDisconnect);
}

void RoomClient::dropConnection(const std::string& reason) {
  if (transport_) transport_->close();
  transport_.reset();
  resetRoom();
  state_ = State::Disconnected;
  offline_ = false;
  held_.clear();
  deferred_.push_back({Deferred::Kind::Disconnected, reason});
}

void RoomClient::resetRoom() {
  roomName_.clear();
  options_ = {};
  if (const PeerState* me = peer(localPeer_)) ownProps_ = me->props;
  localPeer_ = 0;
  master_ = 0;
  previousMaster_ = 0;
  epoch_ = 0.0;
  sceneIndex_ = -1;
  peers_.clear();
  heardAt_.clear();
  roomProps_.clear();
  unanswered_.clear();
  // Scene views are facts of the local scene, not of the room: they stay,
  // back in the room's hands; every object's view goes.
  std::erase_if(views_, [](const auto& kv) { return kv.second.objectViewId != 0; });
  for (auto& [id, v] : views_) v.owner = 0;
}

void RoomClient::update(double now) {
  now_ = now;
  // Reports that were left for this frame, in the order they happened.
  std::vector<Deferred> deferred;
  deferred.swap(deferred_);
  for (const Deferred& d : deferred) {
    if (d.kind == Deferred::Kind::Disconnected) events_.disconnected.raise(d.reason);
    else events_.roomLeft.raise();
  }
  if (!paused_ && !held_.empty()) {
    std::vector<Packet> held;
    held.swap(held_);
    for (size_t i = 0; i < held.size(); ++i) {
      if (paused_) {  // paused again by what was just applied: keep the rest, in order
        held_.insert(held_.begin(), held.begin() + static_cast<std::ptrdiff_t>(i), held.end());
        break;
      }
      handlePacket(held[i]);
    }
  }
  receive();
  if (transport_ && isConnected() && clock_.pingDue(now_)) send(op::Ping{now_});
  // A disconnect seen just now is reported now, not a frame late.
  if (!deferred_.empty() && state_ == State::Disconnected) update(now);
}

// Also called from inside a send when the server answers at once, maybe while
// an outer call is still applying what came before: both take from the one
// queue, so everything is applied once and in the order it came.
void RoomClient::receive() {
  TransportEvent e;
  while (transport_ && transport_->poll(e)) {
    switch (e.kind) {
      case TransportEvent::Kind::Connected:
        helloSentAt_ = now_;
        send(op::Hello{kProtocolVersion, nickname_});
        break;
      case TransportEvent::Kind::Received:
        if (paused_) held_.push_back(e.packet);
        else handlePacket(e.packet);
        break;
      case TransportEvent::Kind::Disconnected:
        dropConnection(kickReason_.empty() ? e.reason : kickReason_);
        break;
    }
  }
}

void RoomClient::setDispatchPaused(bool paused) { paused_ = paused; }

bool RoomClient::send(const Operation& op, Channel channel) {
  Packet packet = encodeForSending(op);
  if (!packet) return false;
  transmit(std::move(packet), channel);
  return true;
}

Packet RoomClient::encodeForSending(const Operation& op) const {
  if (!transport_) return nullptr;
  Bytes bytes;
  if (!encode(op, bytes)) {
    warn(std::string("cannot send ") + operationName(op.index()) + ": a value is over its cap");
    return nullptr;
  }
  return makePacket(std::move(bytes));
}

void RoomClient::transmit(Packet packet, Channel channel) {
  transport_->send(channel, std::move(packet));
  if (transport_->deliversAtOnce()) receive();
}

bool RoomClient::canAct(const char* what) const {
  if (inRoom()) return true;
  warn(std::string(what) + " outside a room is ignored");
  return false;
}

// ---- matchmaking ----

void RoomClient::setNickname(const std::string& nickname) {
  nickname_ = nickname;
  if (auto it = peers_.find(localPeer_); inRoom() && it != peers_.end()) it->second.nickname = nickname;
  if (isConnected()) send(op::SetNickname{nickname});
}

bool RoomClient::joinLobby() {
  if (state_ != State::Connected) return false;
  return send(op::JoinLobby{});
}

// The state changes before sending: a server in this process answers within the send.
bool RoomClient::joinRandomRoom(const std::vector<std::string>& passBy) {
  if (state_ != State::Connected) return false;
  if (passBy.empty()) return startMatchmaking(op::JoinRandom{ownProps_});
  // The newest ones matter most: the server takes only so many.
  const size_t skip = passBy.size() > kMaxRoomsPassedBy ? passBy.size() - kMaxRoomsPassedBy : 0;
  return startMatchmaking(
      op::JoinRandomPassingBy{ownProps_, {passBy.begin() + static_cast<std::ptrdiff_t>(skip), passBy.end()}});
}

bool RoomClient::joinOrCreateRoom(const RoomOptions& options, const std::vector<std::string>& passBy,
                                  const Properties& roomProps) {
  if (state_ != State::Connected) return false;
  const size_t skip = passBy.size() > kMaxRoomsPassedBy ? passBy.size() - kMaxRoomsPassedBy : 0;
  return startMatchmaking(op::JoinOrCreateRoom{options, roomProps, ownProps_,
                                               {passBy.begin() + static_cast<std::ptrdiff_t>(skip), passBy.end()}});
}

bool RoomClient::createRoom(const std::string& name, const RoomOptions& options, const Properties& roomProps) {
  if (state_ != State::Connected) return false;
  return startMatchmaking(op::CreateRoom{name, options, roomProps, ownProps_});
}

bool RoomClient::joinRoom(const std::string& name) {
  if (state_ != State::Connected) return false;
  return startMatchmaking(op::JoinRoom{name, ownProps_});
}

// Kept, so that a move to another shard can ask again. A copy is sent: a
// server in this process answers (and the answer clears what is kept)
// within the send.
bool RoomClient::startMatchmaking(Operation op) {
  state_ = State::Joining;
  matchmaking_ = op;
  moves_ = 0;
  return send(op);
}

bool RoomClient::leaveRoom() {
  if (!inRoom()) return false;
  send(op::LeaveRoom{});
  resetRoom();
  state_ = State::Connected;
  deferred_.push_back({Deferred::Kind::RoomLeft, {}});
  return true;
}

// ---- the room ----

std::vector<const PeerState*> RoomClient::peers() const {
  std::vector<const PeerState*> list;
  for (const auto& [number, p] : peers_) {
    if (p.inRoom) list.push_back(&p);
  }
  return list;
}

size_t RoomClient::peerCount() const { return peers().size(); }

const PeerState* RoomClient::peer(PeerNumber number) const {
  auto it = peers_.find(number);
  return it == peers_.end() ? nullptr : &it->second;
}

const Properties& RoomClient::localProperties() const {
  const PeerState* me = inRoom() ? peer(localPeer_) : nullptr;
  return me ? me->props : ownProps_;
}

bool RoomClient::setRoomProperties(const Properties& changes, const Properties& expected) {
  if (!canAct("a room property write")) return false;
  if (!writeProperties(roomProps_, 0, changes, expected, op::SetRoomProps{changes, expected})) return false;
  if (expected.empty() && !options_.echoProperties) events_.roomPropertiesChanged.raise(changes, localPeer_);
  return true;
}

bool RoomClient::setPeerProperties(PeerNumber number, const Properties& changes, const Properties& expected) {
  if (!inRoom()) {
    // Before joining, the local peer's own properties wait and go along with the join.
    if (number != 0 && number != localPeer_) return false;
    applyChanges(ownProps_, changes);
    return true;
  }
  auto it = peers_.find(number);
  if (it == peers_.end() || !it->second.inRoom) return false;
  if (number != localPeer_ && !isMaster()) {
    warn("only the master writes another peer's properties");
    return false;
  }
  if (!writeProperties(it->second.props, number, changes, expected, op::SetPeerProps{number, changes, expected}))
    return false;
  if (expected.empty() && !options_.echoProperties) events_.peerPropertiesChanged.raise(number, changes, localPeer_);
  return true;
}

// An unconditional write changes the local copy before it goes out, so that
// an answer within the send (a server in this process), and any write its
// handlers make, lands on top of it.
bool RoomClient::writeProperties(Properties& copy, PeerNumber peer, const Properties& changes,
                                 const Properties& expected, const Operation& op) {
  Packet packet = encodeForSending(op);
  if (!packet) return false;
  const bool conditional = !expected.empty();
  if (!conditional) applyChanges(copy, changes);
  // Without an echo the server answers only a refusal, and nothing waits.
  if (options_.echoProperties || conditional) unanswered_.wrote(peer, changes, conditional);
  transmit(std::move(packet));
  return true;
}

bool RoomClient::changeArrayElement(const std::string& key, size_t index, ElementChange how, int32_t value) {
  if (!canAct("an array element change")) return false;
  auto it = roomProps_.find(key);
  auto* array = it == roomProps_.end() ? nullptr : it->second.get<std::vector<int32_t>>();
  if (!array || index >= array->size() || index > UINT8_MAX) return false;
  const op::ChangeArrayElement change{key, static_cast<uint8_t>(index), how, value};
  Packet packet = encodeForSending(change);
  if (!packet) return false;
  std::vector<int32_t> next = *array;
  next[index] = changedElement(next[index], how, value);
  it->second = Value::i32Array(std::move(next));
  unanswered_.changedArray(change);
  transmit(std::move(packet));
  return true;
}

// A relayed value of a key with an unanswered local write is older than the
// local one and is passed over; a relayed array takes the unanswered element
// changes on top. Every relayed key is still reported, with the value the
// local copy now holds, so each relayed write is heard once, as without this.
Properties RoomClient::takeRelayed(Properties& copy, PeerNumber peer, const Properties& changes) {
  Properties taken;
  for (const auto& [key, value] : changes) {
    if (unanswered_.holdsBack(peer, key)) continue;
    Value now = value;
    if (auto* array = now.get<std::vector<int32_t>>(); array && peer == 0) {
      std::vector<int32_t> replayed = *array;
      unanswered_.replayElements(key, replayed);
      now = Value::i32Array(std::move(replayed));
    }
    taken[key] = now;
  }
  applyChanges(copy, taken);
  Properties reported = changes;
  for (auto& [key, value] : reported) {
    auto it = copy.find(key);
    value = it == copy.end() ? Value() : it->second;
  }
  return reported;
}

bool RoomClient::setMaster(PeerNumber number) {
  if (!canAct("a master change")) return false;
  const PeerState* p = peer(number);
  if (!p || !p->inRoom) return false;
  if (number == master_) return true;
  return send(op::SetMaster{number});
}

bool RoomClient::loadScene(int32_t sceneIndex) {
  if (!canAct("a scene load")) return false;
  if (!isMaster()) {
    warn("only the master loads the room's scene");
    return false;
  }
  sceneIndex_ = sceneIndex;
  return send(op::LoadScene{sceneIndex});
}

// ---- views and objects ----

void RoomClient::registerSceneView(int32_t viewId) {
  if (isSceneViewId(viewId)) views_.try_emplace(viewId, ViewState{});
}

const ViewState* RoomClient::view(int32_t viewId) const {
  auto it = views_.find(viewId);
  return it == views_.end() ? nullptr : &it->second;
}

PeerNumber RoomClient::viewOwner(int32_t viewId) const {
  const ViewState* v = view(viewId);
  return v ? v->owner : 0;
}

PeerNumber RoomClient::viewCreator(int32_t viewId) const {
  const ViewState* v = view(viewId);
  return v ? v->creator : 0;
}

bool RoomClient::viewMadeByMaster(int32_t viewId) const {
  const ViewState* v = view(viewId);
  return !v || v->byMaster;
}

bool RoomClient::isMine(int32_t viewId) const {
  if (!inRoom()) return false;
  const ViewState* v = view(viewId);
  if (!v) return isSceneViewId(viewId) && isMaster();  // a scene view nobody handed over
  return v->owner != 0 ? v->owner == localPeer_ : isMaster();
}

// The lowest id of the local range that no view holds; ids come free again
// when their object is destroyed, so a long match never runs out.
int32_t RoomClient::allocateViewId() const {
  const int32_t first = localPeer_ * kViewsPerPeer + 1;
  for (int32_t id = first; id < first + kViewsPerPeer - 1; ++id) {
    if (!views_.count(id)) return id;
  }
  return 0;
}

std::vector<int32_t> RoomClient::instantiate(const std::string& templateName, glm::vec3 position,
                                             glm::quat rotation, uint8_t group, const std::vector<Value>& data,
                                             size_t viewCount) {
  if (!canAct("an instantiation")) return {};
  if (viewCount == 0 || viewCount > kMaxViewsPerObject) return {};
  std::vector<int32_t> ids;
  for (size_t i = 0; i < viewCount; ++i) {
    const int32_t id = allocateViewId();
    if (id == 0) {
      for (int32_t taken : ids) views_.erase(taken);
      warn("no view ids left for " + templateName);
      return {};
    }
    views_[id] = ViewState{localPeer_, localPeer_, ids.empty() ? id : ids.front(), isMaster()};
    ids.push_back(id);
  }
  if (!send(op::Instantiate{templateName, position, rotation, group, data, ids})) {
    for (int32_t id : ids) views_.erase(id);
    return {};
  }
  return ids;
}

bool RoomClient::destroy(int32_t viewId) {
  if (!canAct("a destroy")) return false;
  const ViewState* v = view(viewId);
  if (!v || v->objectViewId == 0) return false;
  if (!isMine(viewId) && !isMaster()) {
    warn("only the owner or the master destroys an object");
    return false;
  }
  const int32_t objectId = v->objectViewId;
  std::erase_if(views_, [&](const auto& kv) { return kv.second.objectViewId == objectId; });
  return send(op::Destroy{objectId});
}

bool RoomClient::transferOwnership(int32_t viewId, PeerNumber owner) {
  if (!canAct("an ownership transfer")) return false;
  auto it = views_.find(viewId);
  if (it == views_.end()) return false;
  if (!isMine(viewId) && !isMaster()) {
    warn("only the owner or the master hands a view over");
    return false;
  }
  const PeerNumber previous = it->second.owner;
  it->second.owner = owner;  // at once: the new owner may act on it in this same frame
  if (!send(op::TransferOwnership{viewId, owner})) return false;
  events_.ownershipChanged.raise(viewId, previous, owner);
  return true;
}

bool RoomClient::call(int32_t viewId, const std::string& method, CallTarget target, std::vector<Value> args,
                      PeerNumber targetPeer) {
  if (!canAct("a remote call")) return false;
  op::RemoteCall rc{target, targetPeer, {viewId, method, std::move(args)}};
  if (!send(rc)) return false;
  // After sending, so that calls made by the handler reach the server after this one.
  if (callTargetRunsLocally(target)) events_.call.raise(ev::Call{localPeer_, std::move(rc.call), isMaster()});
  return true;
}

bool RoomClient::removeBufferedCalls(int32_t viewId) {
  if (!canAct("removing buffered calls")) return false;
  return send(op::RemoveBufferedCalls{viewId});
}

bool RoomClient::sendStream(int32_t viewId, std::vector<Value> payload) {
  if (!inRoom() || !isMine(viewId)) return false;
  return send(op::Stream{viewId, sharedTime(), std::move(payload)}, Channel::Unreliable);
}

bool RoomClient::isRecentMaster(PeerNumber peer) const {
  if (peer == 0) return false;
  return peer == master_ || (peer == previousMaster_ && now_ - masterChangedAt_ < kPreviousMasterGraceSeconds);
}

void RoomClient::changeMaster(PeerNumber master) {
  previousMaster_ = master_;
  masterChangedAt_ = now_;
  master_ = master;
}

double RoomClient::silenceOf(PeerNumber peer) const {
  if (peer == localPeer_ && inRoom()) return 0.0;
  auto it = heardAt_.find(peer);
  return it == heardAt_.end() ? std::numeric_limits<double>::infinity() : now_ - it->second;
}

double RoomClient::sharedTime() const { return clock_.serverTime(now_) - epoch_; }

}  // namespace net
