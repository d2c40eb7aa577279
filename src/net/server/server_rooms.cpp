// Matchmaking and the lives of rooms: made, joined, left, closed, removed.
#include <algorithm>

#include "engine/splitmix.h"
#include "net/server/server_core.h"

namespace server {

using net::Refusal;
namespace op = net::op;
namespace ev = net::ev;

Verdict ServerCore::joinRandom(ConnectionId conn, Connection& c, const net::Properties& playerProps,
                               const std::vector<std::string>& passBy) {
  if (c.room) return Verdict::refuse(Refusal::AlreadyInRoom);
  for (auto& [id, room] : rooms_) {
    if (!room->acceptsRandomJoin() || !room->checkAdmission(false).ok()) continue;
    if (std::find(passBy.begin(), passBy.end(), room->name()) != passBy.end()) continue;
    // With hosting on, a room a player made holds no one who did not ask
    // for it by name: its maker would be master over strangers.
    if (hosting() && !room->hosted()) continue;
    return enter(conn, c, *room, playerProps);
  }
  if (!randomJoinRoom_.empty()) return createRoom(conn, c, op::CreateRoom{randomJoinRoom_, {}, {}, playerProps});
  return Verdict::refuse(Refusal::NoRoomFound);
}

// A room under way first, as random join takes it; else one that matchmaking
// made a moment ago and whose maker is still loading the match (it is closed
// if none ever comes); else a new one. The server answers one request at a
// time, so of two players asking at once the second finds the first's room.
Verdict ServerCore::joinOrCreate(ConnectionId conn, Connection& c, const op::JoinOrCreateRoom& m) {
  if (c.room) return Verdict::refuse(Refusal::AlreadyInRoom);
  if (hosting() || c.host) return hostedJoinOrCreate(conn, c, m);
  auto passed = [&](const Room& room) { return std::find(m.passBy.begin(), m.passBy.end(), room.name()) != m.passBy.end(); };
  Room* starting = nullptr;
  for (auto& [id, room] : rooms_) {
    if (passed(*room) || !room->checkAdmission(false).ok()) continue;
    if (room->acceptsRandomJoin()) return enter(conn, c, *room, m.playerProps);
    if (!starting && room->madeByMatchmaking() && room->acceptsJoinWhileStarting()) starting = room.get();
  }
  if (starting) return enter(conn, c, *starting, m.playerProps);
  Verdict made = createRoom(conn, c, op::CreateRoom{"", m.options, m.roomProps, m.playerProps});
  if (made.ok() && c.room) c.room->markMadeByMatchmaking();
  return made;
}

Verdict ServerCore::joinRoom(ConnectionId conn, Connection& c, const op::JoinRoom& m) {
  if (c.room) return Verdict::refuse(Refusal::AlreadyInRoom);
  auto it = roomIds_.find(m.name);
  if (it == roomIds_.end()) return Verdict::refuse(Refusal::RoomNotFound, m.name);
  Room& room = *rooms_.at(it->second);
  if (Verdict v = room.checkAdmission(true); !v.ok()) return v;
  return enter(conn, c, room, m.playerProps);
}

Verdict ServerCore::createRoom(ConnectionId conn, Connection& c, const op::CreateRoom& m) {
  if (c.room) return Verdict::refuse(Refusal::AlreadyInRoom);
  if (!m.name.empty() && roomIds_.count(m.name)) return Verdict::refuse(Refusal::RoomExists, m.name);
  if (rooms_.size() >= limits_.maxRooms) return Verdict::refuse(Refusal::ServerFull);
  if (c.roomsMade.size() >= limits_.maxRoomsPerConnection)
    return Verdict::refuse(Refusal::TooManyRooms, std::to_string(c.roomsMade.size()) + " made");
  const std::string name = m.name.empty() ? makeRoomName() : m.name;
  auto room = std::make_unique<Room>(name, m.options, conn, now_, limits_, budget_);
  if (Verdict v = room->checkInitialProps(c.address, m.roomProps, m.playerProps); !v.ok()) return v;
  net::Properties props = m.roomProps;
  std::erase_if(props, [](const auto& kv) { return kv.second.isNil(); });
  room->setInitialProps(std::move(props), c.address);

  Room& made = *room;
  const uint64_t id = nextRoomId_++;
  rooms_.emplace(id, std::move(room));
  roomIds_.emplace(name, id);
  c.roomsMade.push_back(id);
  log_.info("room " + printable(name) + " created by " + describe(conn));
  outbox_.send(conn, ev::RoomCreated{name});
  return enter(conn, c, made, m.playerProps);
}

Verdict ServerCore::enter(ConnectionId conn, Connection& c, Room& room, const net::Properties& playerProps) {
  if (Verdict v = room.checkInitialProps(c.address, {}, playerProps); !v.ok()) return v;
  c.inLobby = false;
  c.room = &room;
  c.peer = room.admit(conn, c.nickname, c.address, playerProps, outbox_);
  if (watcher_) watcher_->roomChanged(room);
  return Verdict::done();
}

void ServerCore::leaveRoom(Connection& c) {
  if (!c.room) return;
  Room& room = *c.room;
  room.remove(c.peer, outbox_);
  c.room = nullptr;
  c.peer = 0;
  if (watcher_) watcher_->roomChanged(room);
  removeRoomIfDone(room);
}

// What a connection leaves behind when it goes: its room seat, and its claim
// on the rooms it made (they live on without a maker to count against).
void ServerCore::forget(Connection& c) {
  std::erase_if(waiting_, [&](const Waiting& w) {
    auto it = connections_.find(w.conn);
    return it != connections_.end() && &it->second == &c;
  });
  leaveRoom(c);
  for (uint64_t id : c.roomsMade) {
    if (auto it = rooms_.find(id); it != rooms_.end()) it->second->forgetCreator();
  }
  releaseAddress(c.address);
}

// An empty room with no time to live goes at once; one with a time to live
// waits for the sweep.
void ServerCore::removeRoomIfDone(Room& room) {
  if (!room.empty() || room.options().emptyRoomTtlMs > 0) return;
  auto id = roomIds_.find(room.name());
  if (id != roomIds_.end()) removeRoom(rooms_.find(id->second));
}

ServerCore::RoomList::iterator ServerCore::removeRoom(RoomList::iterator it) {
  Room& room = *it->second;
  log_.info("room " + printable(room.name()) + " removed");
  if (watcher_) watcher_->roomRemoved(room.name());
  if (auto maker = connections_.find(room.creator()); room.creator() != 0 && maker != connections_.end())
    std::erase(maker->second.roomsMade, it->first);
  roomIds_.erase(room.name());
  return rooms_.erase(it);
}

void ServerCore::sweep() {
  sweepWaiting();
  sweepRooms();
  sweepSilentConnections();
}

// Empty rooms whose time to live ran out go; a room whose maker loaded no
// scene in time is closed, since nobody joining it would ever play.
void ServerCore::sweepRooms() {
  for (auto it = rooms_.begin(); it != rooms_.end();) {
    Room& room = *it->second;
    const double ttl = room.options().emptyRoomTtlMs / 1000.0;
    if (room.empty() && now_ - room.emptySince() >= ttl) {
      it = removeRoom(it);
      continue;
    }
    if (!room.closed() && room.sceneIndex() < 0 && now_ - room.createdAt() >= limits_.sceneSeconds) {
      room.close();
      if (watcher_) watcher_->roomChanged(room);
      log_.info("room " + printable(room.name()) + " closed: no scene loaded in " +
                std::to_string(static_cast<int>(limits_.sceneSeconds)) + " s");
    }
    ++it;
  }
}

void ServerCore::sweepSilentConnections() {
  std::vector<ConnectionId> late;
  for (const auto& [conn, c] : connections_) {
    if (!c.greeted && now_ - c.connectedAt >= limits_.helloSeconds) late.push_back(conn);
  }
  std::sort(late.begin(), late.end());  // one order for every run
  for (ConnectionId conn : late) drop(conn, net::DropReason::HelloTimeout);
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

bool ServerCore::mayMatchmake(ConnectionId conn) const {
  auto it = connections_.find(conn);
  return it != connections_.end() && it->second.greeted && it->second.room == nullptr;
}

const Room* ServerCore::findRoom(const std::string& name) const {
  auto it = roomIds_.find(name);
  return it == roomIds_.end() ? nullptr : rooms_.at(it->second).get();
}

}  // namespace server
