#include "server/front_door.h"

namespace server {

namespace {

bool isMatchmaking(uint8_t kind) {
  auto is = [kind](size_t index) { return kind == index + 1; };
  return is(net::kOperationIndex<net::op::JoinRandom>) || is(net::kOperationIndex<net::op::JoinRandomPassingBy>) ||
         is(net::kOperationIndex<net::op::JoinRoom>) || is(net::kOperationIndex<net::op::CreateRoom>) ||
         is(net::kOperationIndex<net::op::JoinOrCreateRoom>);
}

}  // namespace

FrontDoor::FrontDoor(ServerCore& core, const RoomDirectory& directory, ShardMap& shards, std::string serverId,
                     size_t shard)
    : core_(core), directory_(directory), shards_(shards), serverId_(std::move(serverId)), shard_(shard) {}

void FrontDoor::received(net::ConnectionId conn, net::Channel channel, std::span<const uint8_t> bytes) {
  if (bytes.empty() || !isMatchmaking(bytes[0]) || !channel.isReliable() || !core_.mayMatchmake(conn)) {
    return core_.received(conn, channel, bytes);
  }
  net::Operation op;
  if (bytes.size() > core_.limits().maxPacketBytes || !net::decode(bytes, op)) {
    return core_.received(conn, channel, bytes);  // the room logic drops the sender
  }
  if (!place(conn, op)) core_.handle(conn, channel, op);
}

bool FrontDoor::here(const RoomListing& listing) const {
  return listing.server == serverId_ && listing.port == shards_.port(shard_);
}

bool FrontDoor::place(net::ConnectionId conn, const net::Operation& op) {
  const bool random = std::holds_alternative<net::op::JoinRandom>(op);
  if (auto* passing = std::get_if<net::op::JoinRandomPassingBy>(&op); random || passing) {
    const auto listing = passing ? directory_.findOpen(passing->passBy) : directory_.findOpen();
    if (!listing || here(*listing)) return false;
    move(conn, listing->host, listing->port);
    return true;
  }
  if (auto* either = std::get_if<net::op::JoinOrCreateRoom>(&op)) return placeJoinOrCreate(conn, *either);
  if (auto* join = std::get_if<net::op::JoinRoom>(&op)) {
    const auto listing = directory_.find(join->name);
    if (!listing || here(*listing)) return false;
    move(conn, listing->host, listing->port);
    return true;
  }
  const auto& create = std::get<net::op::CreateRoom>(op);
  if (!create.name.empty()) {
    if (const auto listing = directory_.find(create.name)) {
      if (here(*listing)) return false;  // the room logic refuses it
      outbox_.send(conn, net::ev::Refused{net::kOperationIndex<net::op::CreateRoom>, net::Refusal::RoomExists,
                                          create.name});
      return true;
    }
  }
  const size_t target = shards_.shardForNewRoom();
  if (target == shard_) return false;
  move(conn, {}, shards_.port(target));
  return true;
}

// A room under way anywhere first, as a random join finds it. Else the shard
// that a join-or-create was sent to a moment ago, to make its room there:
// players who ask together meet on it, where the room logic lets the later
// ones into the room the first one made. Else the next shard in turn.
bool FrontDoor::placeJoinOrCreate(net::ConnectionId conn, const net::op::JoinOrCreateRoom& op) {
  if (const auto listing = directory_.findOpen(op.passBy)) {
    if (here(*listing)) return false;
    move(conn, listing->host, listing->port);
    return true;
  }
  if (!meeting_ || now_ >= meeting_->until) meeting_ = Meeting{shards_.shardForNewRoom(), now_ + core_.limits().sceneSeconds};
  if (meeting_->shard == shard_) return false;
  move(conn, {}, shards_.port(meeting_->shard));
  return true;
}

void FrontDoor::move(net::ConnectionId conn, const std::string& host, uint16_t port) {
  outbox_.send(conn, net::ev::Moved{host, port});
}

void FrontDoor::takeOutgoing(std::vector<net::Outgoing>& out) {
  core_.takeOutgoing(out);
  outbox_.takeAll(out);
}

}  // namespace server
