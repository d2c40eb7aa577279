#pragma once
// The room server without its sockets: connections, the lobby, matchmaking and
// the rooms. A transport feeds it connection events and bytes and sends what
// it returns; the same core runs behind ENet, behind the in-process loopback
// and inside the fuzz target.
//
// A connection that breaks the wire's rules, sends more than its rate, takes
// in too little or never says hello is dropped with a reason it is told and a
// log line; it leaves its room as if it had disconnected, and nothing else
// changes for anyone else. A write over a cap on kept state is refused instead.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/log.h"
#include "net/protocol.h"
#include "net/server/address_quota.h"
#include "net/server/limits.h"
#include "net/server/outbox.h"
#include "net/server/room.h"
#include "net/server/state_budget.h"
#include "net/server/token_bucket.h"
#include "net/transport.h"

namespace server {

// Told when a room opens, its membership changes, or it goes; the room
// directory listens, so that other shards and servers can send players here.
class RoomWatcher {
 public:
  virtual ~RoomWatcher() = default;
  virtual void roomChanged(const Room& room) = 0;
  virtual void roomRemoved(const std::string& name) = 0;
};

class ServerCore : public net::PacketServer {
 public:
  explicit ServerCore(engine::Log& log, Limits limits = {}, uint64_t seed = 1);
  // Gives back what its connections held of a shared address quota.
  ~ServerCore() override;
  ServerCore(const ServerCore&) = delete;
  ServerCore& operator=(const ServerCore&) = delete;

  // PacketServer
  void connected(ConnectionId conn, const std::string& address) override;
  void received(ConnectionId conn, net::Channel channel, std::span<const uint8_t> bytes) override;
  void disconnected(ConnectionId conn) override;
  void tick(double now) override;
  void takeOutgoing(std::vector<net::Outgoing>& out) override { outbox_.takeAll(out); }
  void sendQueue(ConnectionId conn, size_t bytes) override;
  void oversized(ConnectionId conn, size_t bytes) override;

  // One decoded operation; what `received` does after decoding and the rate check.
  void handle(ConnectionId conn, net::Channel channel, const net::Operation& op);
  // Tells every connection that the server is going and lets go of it.
  void shutdown();

  void setRoomWatcher(RoomWatcher* watcher) { watcher_ = watcher; }
  // Counts each address's connections against `quota`, which the other
  // shards of the process share, instead of a quota of this core's own.
  // Before the first connection.
  void shareAddressQuota(std::shared_ptr<AddressQuota> quota) { quota_ = std::move(quota); }
  // Greeted and in no room: a random join, create or join may be asked for.
  bool mayMatchmake(ConnectionId conn) const;
  // A random join that finds no open room makes one with this name and the
  // default options, instead of being refused: a server with a single player
  // (offline mode) has nobody to wait for. Empty, the default: refused.
  void setRandomJoinMakesRoom(std::string name) { randomJoinRoom_ = std::move(name); }

  // Hosting (server_hosting.cpp). With it on, a join-or-create places players
  // only in rooms hosted by the server's own worlds; when none is ready the
  // player waits and `requestRoom` asks for one (called on this core's thread).
  void setHosting(std::function<void()> requestRoom);
  bool hosting() const { return static_cast<bool>(requestRoom_); }
  // `conn` is a host world of this process: the room it asks for is made
  // for it, hosted. Right after connected(), before its hello.
  void markHost(ConnectionId conn);
  size_t hostedRoomCount() const;
  size_t waitingForHostedRoom() const { return waiting_.size(); }

  double now() const { return now_; }
  const Limits& limits() const { return limits_; }
  size_t roomCount() const { return rooms_.size(); }
  size_t connectionCount() const { return connections_.size(); }
  const Room* findRoom(const std::string& name) const;
  const StateBudget& budget() const { return budget_; }
  // Streams refused without a reply (not the owner, unknown view).
  uint64_t droppedStreams() const { return droppedStreams_; }
  // Broken promises, as text (empty when sound); for tests and fuzzing.
  std::string checkInvariants() const;

 private:
  struct Connection {
    std::string address;
    double connectedAt = 0.0;
    bool greeted = false;
    bool inLobby = false;
    std::string nickname;
    Room* room = nullptr;
    net::PeerNumber peer = 0;
    TokenBucket messages;
    TokenBucket bytes;
    std::vector<uint64_t> roomsMade;  // rooms it made that still exist
    bool host = false;                // a host world of this process
  };
  // A player whose join-or-create waits for a hosted room to be ready.
  struct Waiting {
    ConnectionId conn;
    net::Properties playerProps;
    std::vector<std::string> passBy;
    double since;
  };
  struct Handler;  // the visitor that dispatches each operation
  using RoomList = std::map<uint64_t, std::unique_ptr<Room>>;

  void drop(ConnectionId conn, net::DropReason reason, const std::string& detail = {}, bool discardQueued = false);
  void reply(ConnectionId conn, size_t operation, const Verdict& verdict);
  Verdict dispatch(ConnectionId conn, Connection& c, const net::Operation& op);
  Verdict hello(ConnectionId conn, Connection& c, const net::op::Hello& op);
  std::string describe(ConnectionId conn) const;

  // Matchmaking and the rooms' lives (server_rooms.cpp).
  Verdict joinRandom(ConnectionId conn, Connection& c, const net::Properties& playerProps,
                     const std::vector<std::string>& passBy);
  Verdict createRoom(ConnectionId conn, Connection& c, const net::op::CreateRoom& op);
  Verdict joinOrCreate(ConnectionId conn, Connection& c, const net::op::JoinOrCreateRoom& op);
  Verdict joinRoom(ConnectionId conn, Connection& c, const net::op::JoinRoom& op);
  Verdict enter(ConnectionId conn, Connection& c, Room& room, const net::Properties& playerProps);
  void leaveRoom(Connection& c);
  void forget(Connection& c);
  void releaseAddress(const std::string& address);
  void removeRoomIfDone(Room& room);
  RoomList::iterator removeRoom(RoomList::iterator it);
  std::string makeRoomName();
  Verdict hostedJoinOrCreate(ConnectionId conn, Connection& c, const net::op::JoinOrCreateRoom& op);
  Verdict makeHostedRoom(ConnectionId conn, Connection& c, const net::op::JoinOrCreateRoom& op);
  Room* readyHostedRoom(const std::vector<std::string>& passBy);
  void hostReady(Room& room);
  void sweepWaiting();
  void askForHostedRoom();
  void sweep();
  void sweepRooms();
  void sweepSilentConnections();

  engine::Log& log_;
  Limits limits_;
  uint64_t rng_;
  static constexpr double kSweepInterval = 0.1;  // seconds between sweeps for expired rooms and silent connections
  double now_ = 0.0;
  double nextSweep_ = 0.0;
  Outbox outbox_;
  StateBudget budget_;
  std::unordered_map<ConnectionId, Connection> connections_;
  std::shared_ptr<AddressQuota> quota_;  // what the cap is held to, perhaps with other shards
  std::unordered_map<std::string, size_t> connectionsPerAddress_;  // this core's own part of it
  // Rooms in the order they were made, which is the order random join tries them.
  RoomList rooms_;
  std::unordered_map<std::string, uint64_t> roomIds_;
  uint64_t nextRoomId_ = 1;
  uint64_t droppedStreams_ = 0;
  RoomWatcher* watcher_ = nullptr;
  std::string randomJoinRoom_;
  std::function<void()> requestRoom_;
  std::vector<Waiting> waiting_;
  double roomAskedAt_ = -1.0;  // a hosted room asked for and not made yet; < 0: none
};

// `text` with every control byte replaced, safe to put in a log line.
std::string printable(const std::string& text);

}  // namespace server
