// The room client applying what the server tells it: first the local copy
// changes, then its event is raised.
#include "engine/log.h"
#include "net/room_client.h"

namespace net {

void RoomClient::handlePacket(const Packet& packet) {
  Event event;
  std::string error;
  if (!packet || !decode(*packet, event, &error)) {
    warn("malformed message from the server (" + error + ")");
    dropConnection("malformed message from the server");
    return;
  }
  apply(event);
}

void RoomClient::apply(const Event& event) {
  std::visit(
      [this](const auto& e) {
        if constexpr (requires { e.sender; }) {
          if (e.sender != 0) heardAt_[e.sender] = now_;
        }
        on(e);
      },
      event);
}

void RoomClient::on(const ev::Welcome& e) {
  if (moving_ && matchmaking_) {
    // At the shard that serves the room: ask again; the game heard one
    // "connected" already and hears one "joined".
    moving_ = false;
    clock_.addSample(helloSentAt_, e.serverTime, now_);
    const Operation again = *matchmaking_;  // the answer may clear what is kept
    send(again);
    return;
  }
  if (state_ != State::Connecting) return;
  clock_.addSample(helloSentAt_, e.serverTime, now_);
  state_ = State::Connected;
  events_.connected.raise();
}

void RoomClient::on(const ev::LobbyJoined&) { events_.lobbyJoined.raise(); }

void RoomClient::on(const ev::Refused& e) {
  const size_t op = e.operation;
  if (auto kind = UnansweredWrites::kindOf(op); kind && inRoom()) settleWrite(*kind);
  const bool random = op == kOperationIndex<op::JoinRandom> || op == kOperationIndex<op::JoinRandomPassingBy>;
  const bool creating = op == kOperationIndex<op::CreateRoom> || op == kOperationIndex<op::JoinOrCreateRoom>;
  const bool joining = random || creating || op == kOperationIndex<op::JoinRoom>;
  if (joining && state_ == State::Joining) state_ = State::Connected;
  if (joining) matchmaking_.reset();
  if (random) return events_.joinRandomFailed.raise(e.reason, e.detail);
  if (creating) return events_.createRoomFailed.raise(e.reason, e.detail);
  if (op == kOperationIndex<op::JoinRoom>) return events_.joinRoomFailed.raise(e.reason, e.detail);
  if (log_) {
    log_->info(std::string("network: server refused ") + operationName(op) + ": " + refusalName(e.reason) +
               (e.detail.empty() ? "" : " (" + e.detail + ")"));
  }
  events_.refused.raise(op, e.reason, e.detail);
}

// Reported together with the join that follows it, so that the creator can
// already write the room's properties when it hears that it made the room.
void RoomClient::on(const ev::RoomCreated&) { createdPending_ = true; }

void RoomClient::on(const ev::Joined& e) {
  matchmaking_.reset();
  resetRoom();
  roomName_ = e.room;
  options_ = e.options;
  localPeer_ = e.localPeer;
  master_ = e.master;
  epoch_ = e.epoch;
  sceneIndex_ = e.sceneIndex;
  for (const PeerInfo& p : e.peers) peers_[p.number] = PeerState{p.number, p.nickname, p.props, true};
  roomProps_ = e.roomProps;
  state_ = State::InRoom;
  const bool created = createdPending_;
  createdPending_ = false;
  if (created) events_.roomCreated.raise();
  if (inRoom()) events_.roomJoined.raise();  // unless the creator left at once
}

void RoomClient::on(const ev::PeerEntered& e) {
  if (!inRoom()) return;
  peers_[e.peer.number] = PeerState{e.peer.number, e.peer.nickname, e.peer.props, true};
  events_.peerEntered.raise(e.peer.number);
}

void RoomClient::on(const ev::PeerLeft& e) {
  auto it = peers_.find(e.peer);
  if (!inRoom() || it == peers_.end()) return;
  it->second.inRoom = false;
  // The server made the same choice: what the leaver held now belongs to nobody.
  for (auto& [id, v] : views_) {
    if (v.owner == e.peer) v.owner = 0;
  }
  const bool masterChanged = e.newMaster != 0 && e.newMaster != master_;
  if (masterChanged) changeMaster(e.newMaster);
  if (masterChanged) events_.masterChanged.raise(master_);
  events_.peerLeft.raise(e.peer);
}

// An answer with nothing waiting is one of a write made without an echo
// (or before a join); one that does not match the oldest write waiting means
// this client lost count, and from then on takes relayed values as they come.
void RoomClient::settleWrite(UnansweredWrites::Kind kind) {
  if (!unanswered_.empty() && !unanswered_.answered(kind))
    warn("an answer to a property write out of order; relayed values are taken as they come");
}

void RoomClient::on(const ev::RoomPropsChanged& e) {
  if (!inRoom()) return;
  if (e.sender == localPeer_) settleWrite(UnansweredWrites::Kind::Room);
  events_.roomPropertiesChanged.raise(takeRelayed(roomProps_, 0, e.changes), e.sender);
}

void RoomClient::on(const ev::PeerPropsChanged& e) {
  auto it = peers_.find(e.peer);
  if (!inRoom() || it == peers_.end() || !it->second.inRoom) return;
  if (e.sender == localPeer_) settleWrite(UnansweredWrites::Kind::Peer);
  events_.peerPropertiesChanged.raise(e.peer, takeRelayed(it->second.props, e.peer, e.changes), e.sender);
}

void RoomClient::on(const ev::MasterChanged& e) {
  if (!inRoom() || e.master == master_) return;
  changeMaster(e.master);
  events_.masterChanged.raise(master_);
}

void RoomClient::on(const ev::Call& e) {
  if (!inRoom()) return;
  events_.call.raise(e);
}

void RoomClient::on(const ev::Instantiated& e) {
  if (!inRoom() || e.viewIds.empty()) return;
  for (int32_t id : e.viewIds) views_[id] = ViewState{e.sender, e.sender, e.viewIds.front(), e.byMaster};
  events_.instantiated.raise(e);
}

void RoomClient::on(const ev::Destroyed& e) {
  if (!inRoom()) return;
  std::erase_if(views_, [&](const auto& kv) { return kv.second.objectViewId == e.viewId; });
  events_.destroyed.raise(e);
}

void RoomClient::on(const ev::OwnershipChanged& e) {
  if (!inRoom()) return;
  auto it = views_.find(e.viewId);
  if (it == views_.end()) {
    if (!isSceneViewId(e.viewId)) return;
    it = views_.emplace(e.viewId, ViewState{}).first;
  }
  const PeerNumber previous = it->second.owner;
  it->second.owner = e.owner;
  // The sender changed its copy and heard of it when it asked; for it the echo
  // is news only if another transfer came in between.
  if (previous != e.owner) events_.ownershipChanged.raise(e.viewId, previous, e.owner);
}

void RoomClient::on(const ev::Stream& e) {
  if (!inRoom()) return;
  // A stream sent just before a handover may still be on its way; only the
  // current owner's counts.
  const ViewState* v = view(e.viewId);
  const PeerNumber owner = v ? v->owner : 0;
  if ((owner != 0 ? owner : master_) != e.sender) return;
  events_.stream.raise(e);
}

void RoomClient::on(const ev::SceneLoaded& e) {
  if (!inRoom()) return;
  sceneIndex_ = e.sceneIndex;
  events_.sceneLoaded.raise(e.sceneIndex);
}

void RoomClient::on(const ev::PeerRenamed& e) {
  auto it = peers_.find(e.peer);
  if (!inRoom() || it == peers_.end()) return;
  it->second.nickname = e.nickname;
  events_.peerRenamed.raise(e.peer);
}

void RoomClient::on(const ev::Pong& e) { clock_.addSample(e.clientTime, e.serverTime, now_); }

void RoomClient::on(const ev::Moved& e) {
  if (state_ != State::Joining || !matchmaking_) return;
  // A front that keeps sending us on is broken or being played with; stop.
  if (++moves_ > kMaxMoves || !transport_->moveTo(e.host, e.port)) {
    warn("the server sent us on to " + (e.host.empty() ? std::string("its port") : e.host) + " " +
         std::to_string(e.port) + " and that could not be followed");
    dropConnection("could not reach the shard that serves the room");
    return;
  }
  // Each shard keeps its own clock, so the old samples say nothing here.
  clock_.reset();
  moving_ = true;
}

void RoomClient::on(const ev::Kicked& e) {
  kickReason_ = "dropped by the server: " + e.reason;
  warn(kickReason_);
}

void RoomClient::on(const ev::Dropped& e) {
  kickReason_ = std::string("dropped by the server: ") + dropReasonName(e.reason) +
                (e.detail.empty() ? "" : " (" + e.detail + ")");
  warn(kickReason_);
}

}  // namespace net
