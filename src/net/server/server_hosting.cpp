// Matchmaking into rooms that the server's own host worlds make and master.
// A player's join-or-create takes a hosted room whose host has its match
// under way; with none, the player waits and a host world is asked for a
// room, which takes every player waiting once its bots are in. So players
// who press Play together meet in one room, and no player makes one.
#include <algorithm>

#include "net/server/server_core.h"

namespace server {

using net::Refusal;
namespace op = net::op;
namespace ev = net::ev;

namespace {
// A host world that was asked for a room and made none by then is asked again.
constexpr double kHostAnswerSeconds = 5.0;
}  // namespace

void ServerCore::setHosting(std::function<void()> requestRoom) { requestRoom_ = std::move(requestRoom); }

void ServerCore::markHost(ConnectionId conn) {
  if (auto it = connections_.find(conn); it != connections_.end()) it->second.host = true;
}

size_t ServerCore::hostedRoomCount() const {
  return static_cast<size_t>(std::count_if(rooms_.begin(), rooms_.end(), [](const auto& r) { return r.second->hosted(); }));
}

Verdict ServerCore::hostedJoinOrCreate(ConnectionId conn, Connection& c, const op::JoinOrCreateRoom& m) {
  if (c.host) return makeHostedRoom(conn, c, m);
  if (Room* room = readyHostedRoom(m.passBy)) return enter(conn, c, *room, m.playerProps);
  std::erase_if(waiting_, [conn](const Waiting& w) { return w.conn == conn; });
  waiting_.push_back({conn, m.playerProps, m.passBy, now_});
  c.inLobby = false;
  askForHostedRoom();
  return Verdict::done();  // answered when a room is ready, or refused after the scene time
}

// The host is the room's first peer and so its master; the room seats as
// many players as the match has seats, beside the host.
Verdict ServerCore::makeHostedRoom(ConnectionId conn, Connection& c, const op::JoinOrCreateRoom& m) {
  net::RoomOptions options = m.options;
  options.maxPeers = static_cast<uint8_t>(std::min<int>(options.maxPeers + 1, limits_.maxPeersPerRoom));
  Verdict made = createRoom(conn, c, op::CreateRoom{"", options, m.roomProps, m.playerProps});
  if (!made.ok() || !c.room) return made;
  c.room->markHosted(c.peer);
  log_.info("room " + printable(c.room->name()) + " hosted by " + describe(conn));
  return made;
}

Room* ServerCore::readyHostedRoom(const std::vector<std::string>& passBy) {
  for (auto& [id, room] : rooms_) {
    if (!room->hosted() || !room->hostReady() || !room->acceptsRandomJoin() || !room->checkAdmission(false).ok()) continue;
    if (std::find(passBy.begin(), passBy.end(), room->name()) != passBy.end()) continue;
    return room.get();
  }
  return nullptr;
}

// Everyone waiting who fits goes in, in the order they asked.
void ServerCore::hostReady(Room& room) {
  log_.info("room " + printable(room.name()) + " ready: its host's match is under way");
  roomAskedAt_ = -1.0;  // the room asked for is here
  if (watcher_) watcher_->roomChanged(room);
  std::vector<Waiting> still;
  for (Waiting& w : waiting_) {
    auto it = connections_.find(w.conn);
    const bool passed = std::find(w.passBy.begin(), w.passBy.end(), room.name()) != w.passBy.end();
    if (it == connections_.end() || it->second.room || passed || !room.checkAdmission(false).ok()) {
      if (it != connections_.end() && !it->second.room) still.push_back(std::move(w));
      continue;
    }
    if (Verdict v = enter(w.conn, it->second, room, w.playerProps); !v.ok())
      reply(w.conn, net::kOperationIndex<op::JoinOrCreateRoom>, v);
  }
  waiting_ = std::move(still);
  if (!waiting_.empty()) askForHostedRoom();
}

void ServerCore::askForHostedRoom() {
  if (!requestRoom_ || (roomAskedAt_ >= 0 && now_ - roomAskedAt_ < kHostAnswerSeconds)) return;
  roomAskedAt_ = now_;
  requestRoom_();
}

// A player who waited the scene time for a room gets no room: told, as a
// join-or-create that finds none is.
void ServerCore::sweepWaiting() {
  std::vector<ConnectionId> late;
  for (const Waiting& w : waiting_)
    if (now_ - w.since >= limits_.sceneSeconds) late.push_back(w.conn);
  if (late.empty()) {
    if (!waiting_.empty()) askForHostedRoom();
    return;
  }
  std::erase_if(waiting_, [&](const Waiting& w) { return now_ - w.since >= limits_.sceneSeconds; });
  for (ConnectionId conn : late) {
    log_.warning("no hosted room for " + describe(conn) + " in " +
                 std::to_string(static_cast<int>(limits_.sceneSeconds)) + " s");
    reply(conn, net::kOperationIndex<op::JoinOrCreateRoom>, Verdict::refuse(Refusal::NoRoomFound, "no hosted room"));
  }
}

}  // namespace server
