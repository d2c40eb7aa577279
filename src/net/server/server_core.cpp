#include "net/server/server_core.h"

#include <algorithm>

#include "engine/splitmix.h"

namespace server {

using net::Channel;
using net::Refusal;
namespace op = net::op;
namespace ev = net::ev;

std::string printable(const std::string& text) {
  std::string out = text;
  for (char& ch : out) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) ch = '?';
  }
  return out;
}

ServerCore::ServerCore(engine::Log& log, Limits limits, uint64_t seed) : log_(log), limits_(limits), rng_(seed) {}

void ServerCore::connected(ConnectionId conn) { connections_[conn] = Connection{}; }

void ServerCore::disconnected(ConnectionId conn) {
  auto it = connections_.find(conn);
  if (it == connections_.end()) return;
  leaveRoom(it->second);
  connections_.erase(it);
}

void ServerCore::tick(double now) {
  now_ = std::max(now_, now);
  // Called before every batch of input; the empty-room sweep need not be.
  if (now_ < nextSweep_) return;
  nextSweep_ = now_ + kSweepInterval;
  for (auto it = rooms_.begin(); it != rooms_.end();) {
    Room& room = *it->second;
    const double ttl = room.options().emptyRoomTtlMs / 1000.0;
    if (room.empty() && now_ - room.emptySince() >= ttl) {
      log_.info("room " + printable(room.name()) + " removed");
      roomIds_.erase(room.name());
      it = rooms_.erase(it);
    } else {
      ++it;
    }
  }
}

void ServerCore::received(ConnectionId conn, Channel channel, std::span<const uint8_t> bytes) {
  if (!connections_.count(conn)) return;  // dropped already; what was in flight is ignored
  if (bytes.size() > limits_.maxPacketBytes) return kick(conn, "message over size cap");
  net::Operation op;
  std::string error;
  if (!net::decode(bytes, op, &error)) return kick(conn, "malformed message (" + error + ")");
  handle(conn, channel, op);
}

void ServerCore::handle(ConnectionId conn, Channel channel, const net::Operation& op) {
  auto it = connections_.find(conn);
  if (it == connections_.end()) return;
  Connection& c = it->second;
  const bool isStream = std::holds_alternative<op::Stream>(op);
  // Only state streams may take the unordered channel: everything else relies on one order.
  if (channel == Channel::Unreliable && !isStream) return kick(conn, "operation on the unreliable channel");
  if (!c.greeted && !std::holds_alternative<op::Hello>(op)) return kick(conn, "operation before hello");
  const Verdict verdict = dispatch(conn, c, op);
  reply(conn, op.index(), verdict);
}

void ServerCore::reply(ConnectionId conn, size_t operation, const Verdict& verdict) {
  switch (verdict.kind) {
    case Verdict::Kind::Done: return;
    case Verdict::Kind::Dropped: ++droppedStreams_; return;
    case Verdict::Kind::Kick: return kick(conn, verdict.detail);
    case Verdict::Kind::Refused:
      outbox_.send(conn, ev::Refused{static_cast<uint8_t>(operation), verdict.refusal, verdict.detail});
      if (verdict.refusal == Refusal::NotAllowed) {
        log_.info("refused " + std::string(net::operationName(operation)) + " from " + describe(conn) + ": " +
                  printable(verdict.detail));
      }
      return;
  }
}

void ServerCore::kick(ConnectionId conn, const std::string& reason) {
  auto it = connections_.find(conn);
  if (it == connections_.end()) return;
  log_.warning("dropped " + describe(conn) + ": " + reason);
  leaveRoom(it->second);
  outbox_.send(conn, ev::Kicked{reason});
  outbox_.disconnect(conn);
  connections_.erase(it);
}

std::string ServerCore::describe(ConnectionId conn) const {
  std::string text = "connection " + std::to_string(conn);
  auto it = connections_.find(conn);
  if (it != connections_.end() && it->second.room) {
    text += " (room " + printable(it->second.room->name()) + ", peer " + std::to_string(it->second.peer) + ")";
  }
  return text;
}

// Each operation in its own overload; operations on a room need membership.
struct ServerCore::Handler {
  ServerCore& core;
  ConnectionId conn;
  Connection& c;

  Verdict operator()(const op::Hello& m) {
    if (c.greeted) return Verdict::kick("second hello");
    if (m.version != net::kProtocolVersion) return Verdict::kick("protocol version " + std::to_string(m.version));
    c.greeted = true;
    c.nickname = m.nickname;
    core.outbox_.send(conn, ev::Welcome{net::kProtocolVersion, core.now_});
    return Verdict::done();
  }
  Verdict operator()(const op::JoinLobby&) {
    if (c.room) return Verdict::refuse(Refusal::AlreadyInRoom);
    c.inLobby = true;
    core.outbox_.send(conn, ev::LobbyJoined{});
    return Verdict::done();
  }
  Verdict operator()(const op::JoinRandom& m) { return core.joinRandom(conn, c, m); }
  Verdict operator()(const op::CreateRoom& m) { return core.createRoom(conn, c, m); }
  Verdict operator()(const op::JoinRoom& m) { return core.joinRoom(conn, c, m); }
  Verdict operator()(const op::LeaveRoom&) {
    if (!c.room) return Verdict::refuse(Refusal::NotInRoom);
    core.leaveRoom(c);
    return Verdict::done();
  }
  Verdict operator()(const op::SetNickname& m) {
    c.nickname = m.nickname;
    if (c.room) c.room->rename(c.peer, m.nickname, core.outbox_);
    return Verdict::done();
  }
  Verdict operator()(const op::Ping& m) {
    core.outbox_.send(conn, ev::Pong{m.clientTime, core.now_});
    return Verdict::done();
  }
  Verdict operator()(const op::Stream& m) {
    if (!c.room) return Verdict::drop("stream outside a room");
    size_t bytes = 0;
    for (const net::Value& v : m.payload) bytes += net::encodeValue(v).size();
    if (bytes > core.limits_.maxStreamBytes) return Verdict::kick("stream over size cap");
    return c.room->stream(c.peer, m, core.outbox_);
  }
  // The rest act on the sender's room.
  template <class M>
  Verdict operator()(const M& m) {
    if (!c.room) return Verdict::refuse(Refusal::NotInRoom);
    return inRoom(*c.room, m);
  }

  Verdict inRoom(Room& r, const op::SetRoomProps& m) { return r.setRoomProps(c.peer, m, core.outbox_); }
  Verdict inRoom(Room& r, const op::SetPeerProps& m) { return r.setPeerProps(c.peer, m, core.outbox_); }
  Verdict inRoom(Room& r, const op::RemoteCall& m) { return r.remoteCall(c.peer, m, core.outbox_); }
  Verdict inRoom(Room& r, const op::RemoveBufferedCalls& m) { return r.removeBufferedCalls(c.peer, m); }
  Verdict inRoom(Room& r, const op::Instantiate& m) { return r.instantiate(c.peer, m, core.outbox_); }
  Verdict inRoom(Room& r, const op::Destroy& m) { return r.destroy(c.peer, m, core.outbox_); }
  Verdict inRoom(Room& r, const op::TransferOwnership& m) { return r.transferOwnership(c.peer, m, core.outbox_); }
  Verdict inRoom(Room& r, const op::SetMaster& m) { return r.setMaster(c.peer, m, core.outbox_); }
  Verdict inRoom(Room& r, const op::LoadScene& m) { return r.loadScene(c.peer, m, core.outbox_); }
};

Verdict ServerCore::dispatch(ConnectionId conn, Connection& c, const net::Operation& op) {
  return std::visit(Handler{*this, conn, c}, op);
}

Verdict ServerCore::joinRandom(ConnectionId conn, Connection& c, const op::JoinRandom& m) {
  if (c.room) return Verdict::refuse(Refusal::AlreadyInRoom);
  for (auto& [id, room] : rooms_) {
    if (room->acceptsRandomJoin()) return enter(conn, c, *room, m.playerProps);
  }
  if (!randomJoinRoom_.empty()) return createRoom(conn, c, op::CreateRoom{randomJoinRoom_, {}, {}, m.playerProps});
  return Verdict::refuse(Refusal::NoRoomFound);
}

Verdict ServerCore::joinRoom(ConnectionId conn, Connection& c, const op::JoinRoom& m) {
  if (c.room) return Verdict::refuse(Refusal::AlreadyInRoom);
  auto it = roomIds_.find(m.name);
  if (it == roomIds_.end()) return Verdict::refuse(Refusal::RoomNotFound, m.name);
  Room& room = *rooms_.at(it->second);
  if (Verdict v = room.checkAdmission(true); v.kind != Verdict::Kind::Done) return v;
  return enter(conn, c, room, m.playerProps);
}

Verdict ServerCore::createRoom(ConnectionId conn, Connection& c, const op::CreateRoom& m) {
  if (c.room) return Verdict::refuse(Refusal::AlreadyInRoom);
  if (!m.name.empty() && roomIds_.count(m.name)) return Verdict::refuse(Refusal::RoomExists, m.name);
  if (rooms_.size() >= limits_.maxRooms) return Verdict::refuse(Refusal::ServerFull);
  const std::string name = m.name.empty() ? makeRoomName() : m.name;
  auto room = std::make_unique<Room>(name, m.options, now_, limits_);
  if (Verdict v = room->checkInitialProps(m.roomProps, m.playerProps); v.kind != Verdict::Kind::Done) return v;
  net::Properties props = m.roomProps;
  std::erase_if(props, [](const auto& kv) { return kv.second.isNil(); });
  room->setInitialProps(std::move(props));

  Room& made = *room;
  const uint64_t id = nextRoomId_++;
  rooms_.emplace(id, std::move(room));
  roomIds_.emplace(name, id);
  log_.info("room " + printable(name) + " created by " + describe(conn));
  outbox_.send(conn, ev::RoomCreated{name});
  return enter(conn, c, made, m.playerProps);
}

Verdict ServerCore::enter(ConnectionId conn, Connection& c, Room& room, const net::Properties& playerProps) {
  if (Verdict v = room.checkInitialProps({}, playerProps); v.kind != Verdict::Kind::Done) return v;
  c.inLobby = false;
  c.room = &room;
  c.peer = room.admit(conn, c.nickname, playerProps, outbox_);
  return Verdict::done();
}

void ServerCore::leaveRoom(Connection& c) {
  if (!c.room) return;
  Room& room = *c.room;
  room.remove(c.peer, now_, outbox_);
  c.room = nullptr;
  c.peer = 0;
  removeRoomIfDone(room);
}

// An empty room with no time to live goes at once; one with a time to live
// waits for tick().
void ServerCore::removeRoomIfDone(Room& room) {
  if (!room.empty() || room.options().emptyRoomTtlMs > 0) return;
  log_.info("room " + printable(room.name()) + " removed");
  auto id = roomIds_.find(room.name());
  const uint64_t key = id->second;
  roomIds_.erase(id);
  rooms_.erase(key);
}

std::string ServerCore::makeRoomName() {
  static constexpr char kAlphabet[] = "abcdefghijkmnpqrstuvwxyz23456789";
  for (;;) {
    std::string name = "room-";
    for (int i = 0; i < 6; ++i) {
      // Seeded: the same names for the same seed.
      name += kAlphabet[engine::splitmix64(rng_) % (sizeof(kAlphabet) - 1)];
    }
    if (!roomIds_.count(name)) return name;
  }
}

const Room* ServerCore::findRoom(const std::string& name) const {
  auto it = roomIds_.find(name);
  return it == roomIds_.end() ? nullptr : rooms_.at(it->second).get();
}

std::string ServerCore::checkInvariants() const {
  if (roomIds_.size() != rooms_.size()) return "room index out of step";
  for (const auto& [conn, c] : connections_) {
    if (!c.room) continue;
    const RoomPeer* p = c.room->peer(c.peer);
    if (!p || p->conn != conn) return "connection not in its room";
  }
  for (const auto& [id, room] : rooms_) {
    if (std::string problem = room->checkInvariants(); !problem.empty()) return room->name() + ": " + problem;
    for (const auto& [number, p] : room->peers()) {
      auto it = connections_.find(p.conn);
      if (it == connections_.end() || it->second.room != room.get()) return room->name() + ": stale member";
    }
  }
  return {};
}

}  // namespace server
