#pragma once
// The front port's matchmaking: a random join, a join by name, a create or a join-or-create
// that another shard (or, through a shared directory, another server)
// should serve is answered with "moved" and where to go; everything else,
// and whatever this shard serves itself, goes on to the room logic
// untouched. Only matchmaking messages are decoded here, so the relay path
// pays one byte comparison.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/server/outbox.h"
#include "net/server/server_core.h"
#include "server/room_directory.h"

namespace server {

// Where each shard of this process listens, and which one makes the next room.
class ShardMap {
 public:
  explicit ShardMap(size_t shards) : ports_(std::make_unique<std::atomic<uint16_t>[]>(shards)), count_(shards) {}
  size_t count() const { return count_; }
  void setPort(size_t shard, uint16_t port) { ports_[shard].store(port); }
  uint16_t port(size_t shard) const { return ports_[shard].load(); }
  // New rooms go round the shards in turn: every room is the same size, so
  // turns spread the load as well as counting would, without reading the
  // other shards' state.
  size_t shardForNewRoom() { return next_.fetch_add(1) % count_; }

 private:
  std::unique_ptr<std::atomic<uint16_t>[]> ports_;
  size_t count_;
  std::atomic<size_t> next_{0};
};

class FrontDoor : public net::PacketServer {
 public:
  FrontDoor(ServerCore& core, const RoomDirectory& directory, ShardMap& shards, std::string serverId, size_t shard);

  void connected(net::ConnectionId conn, const std::string& address) override { core_.connected(conn, address); }
  void received(net::ConnectionId conn, net::Channel channel, std::span<const uint8_t> bytes) override;
  void disconnected(net::ConnectionId conn) override { core_.disconnected(conn); }
  void sendQueue(net::ConnectionId conn, size_t bytes) override { core_.sendQueue(conn, bytes); }
  void oversized(net::ConnectionId conn, size_t bytes) override { core_.oversized(conn, bytes); }
  void tick(double now) override {
    now_ = now;
    core_.tick(now);
  }
  void takeOutgoing(std::vector<net::Outgoing>& out) override;

 private:
  // Whether this shard of this server holds `listing`.
  bool here(const RoomListing& listing) const;
  // True when it answered `op` itself.
  bool place(net::ConnectionId conn, const net::Operation& op);
  bool placeJoinOrCreate(net::ConnectionId conn, const net::op::JoinOrCreateRoom& op);
  void move(net::ConnectionId conn, const std::string& host, uint16_t port);

  // The shard where a join-or-create with no room to join went to make one,
  // and until when others who ask are sent there too: as long as a room
  // made that way waits for its scene.
  struct Meeting {
    size_t shard;
    double until;
  };

  ServerCore& core_;
  const RoomDirectory& directory_;
  ShardMap& shards_;
  std::string serverId_;
  size_t shard_;
  Outbox outbox_;
  std::optional<Meeting> meeting_;
  double now_ = 0.0;
};

}  // namespace server
