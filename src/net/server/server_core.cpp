// Connections: greeting, the limits each one is held to, and handing each
// operation to the lobby or to the connection's room.
#include "net/server/server_core.h"

#include <algorithm>

#include "net/server/nickname.h"

namespace server {

using net::Channel;
using net::DropReason;
using net::Refusal;
namespace op = net::op;
namespace ev = net::ev;

// Bytes below 0x20 and 0x7f become '?', so a line break in a room's name or a decoder's error
// cannot split a log line. The text keeps its length, and bytes from 0x80 up pass unchanged, which
// leaves UTF-8 readable.
std::string printable(const std::string& text) {
  std::string out = text;
  for (char& ch : out) {
    // Where char is signed, a byte such as 0xC3 would read as -61 and fall under the 0x20 test; as
    // unsigned it is 195 and passes.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) ch = '?';
  }
  return out;
}

// The budget and the quota read limits_, not the parameter that was moved from, so limits_ has to
// stay declared before them in the class.
ServerCore::ServerCore(engine::Log& log, Limits limits, uint64_t seed)
    : log_(log),
      limits_(std::move(limits)),
      rng_(seed),
      budget_(limits_.roomStateBudgetBytes),
      quota_(std::make_shared<AddressQuota>(limits_.maxConnectionsPerAddress)) {}

// The quota is held by a shared pointer and can outlast this core, so the places of connections
// still open are given back here.
ServerCore::~ServerCore() {
  for (const auto& [conn, c] : connections_) quota_->giveBack(c.address);
}

// Two counts rise together for an accepted connection, the quota's and connectionsPerAddress_, and
// releaseAddress() lowers both. A refused one gets no entry in connections_, so a later
// disconnected() for it finds nothing and gives nothing back.
void ServerCore::connected(ConnectionId conn, const std::string& address) {
  size_t fromThere = 0;
  if (!quota_->take(address, fromThere)) {
    // Told why and let go at once; it never counts as connected.
    log_.warning("refused connection " + std::to_string(conn) + " from " + printable(address) + ": " +
                 net::dropReasonName(DropReason::AddressLimit));
    outbox_.send(conn, ev::Dropped{DropReason::AddressLimit, std::to_string(fromThere) + " already"});
    outbox_.disconnect(conn);
    return;
  }
  ++connectionsPerAddress_[address];
  Connection& c = connections_[conn];
  c.address = address;
  c.connectedAt = now_;
  // Both buckets start from now_, the time of the last tick, which is also the clock that
  // received() draws on them with.
  c.messages = TokenBucket(limits_.messagesPerSecond, limits_.messageBurst, now_);
  c.bytes = TokenBucket(limits_.bytesPerSecond, limits_.byteBurst, now_);
}

// Call it once for each connection that connected() counted: for an address without an entry, []
// would make a fresh zero and then lower it. An entry that reaches zero is erased, since
// checkInvariants() compares the number of entries with the number of addresses in use.
void ServerCore::releaseAddress(const std::string& address) {
  quota_->giveBack(address);
  if (--connectionsPerAddress_[address] == 0) connectionsPerAddress_.erase(address);
}

// A connection the server dropped itself has no entry by now, so its clean-up is not run twice.
// forget() works on the entry and therefore comes before the erase.
void ServerCore::disconnected(ConnectionId conn) {
  auto it = connections_.find(conn);
  if (it == connections_.end()) return;
  forget(it->second);
  connections_.erase(it);
}

void ServerCore::tick(double now) {
  // Time never steps back: with now_ at 10.0, tick(9.5) leaves it at 10.0.
  now_ = std::max(now_, now);
  // Called before every batch of input; the sweeps need not be.
  if (now_ < nextSweep_) return;
  // Counted from now and not from the missed deadline, so a long pause is followed by one sweep,
  // not by a run of them.
  nextSweep_ = now_ + kSweepInterval;
  sweep();
}

void ServerCore::received(ConnectionId conn, Channel channel, std::span<const uint8_t> bytes) {
  auto it = connections_.find(conn);
  if (it == connections_.end()) return;  // dropped already; what was in flight is ignored
  Connection& c = it->second;
  // Each drop() here erases the entry that c refers to, so it must be followed by a return.
  if (bytes.size() > limits_.maxPacketBytes) return drop(conn, DropReason::Oversized, std::to_string(bytes.size()) + " bytes");
  // Before decoding, so that garbage costs the sender its rate too.
  if (!c.messages.take(1.0, now_)) return drop(conn, DropReason::RateLimit, "messages");
  if (!c.bytes.take(static_cast<double>(bytes.size()), now_)) return drop(conn, DropReason::RateLimit, "bytes");
  net::Operation op;
  std::string error;
  if (!net::decode(bytes, op, &error)) return drop(conn, DropReason::Malformed, error);
  handle(conn, channel, op);
}

void ServerCore::sendQueue(ConnectionId conn, size_t bytes) {
  if (bytes <= limits_.maxSendQueueBytes || !connections_.count(conn)) return;
  // What is queued for it is the problem, so it goes with the connection.
  drop(conn, DropReason::SendQueueFull, std::to_string(bytes) + " bytes waiting", true);
}

// The size is not compared with any limit here; the caller must already have found the packet too
// big.
void ServerCore::oversized(ConnectionId conn, size_t bytes) {
  if (connections_.count(conn)) drop(conn, DropReason::Oversized, std::to_string(bytes) + " bytes");
}

void ServerCore::handle(ConnectionId conn, Channel channel, const net::Operation& op) {
  auto it = connections_.find(conn);
  if (it == connections_.end()) return;
  Connection& c = it->second;
  const bool isStream = std::holds_alternative<op::Stream>(op);
  // Only state streams may take the unordered channel: everything else relies on one order.
  if (channel == Channel::Unreliable && !isStream)
    return drop(conn, DropReason::BrokenRule, "operation on the unreliable channel");
  // Even a ping or a change of nickname before the greeting ends the connection.
  if (!c.greeted && !std::holds_alternative<op::Hello>(op))
    return drop(conn, DropReason::BrokenRule, "operation before hello");
  // Noted before the operation runs, so one that ends refused or ignored still counts as word from
  // the peer, and a leave is heard by the room being left.
  if (c.room) c.room->heardFrom(c.peer);
  const Verdict verdict = dispatch(conn, c, op);
  // Comes last because it may drop the connection, after which c is gone.
  reply(conn, op.index(), verdict);
}

void ServerCore::reply(ConnectionId conn, size_t operation, const Verdict& verdict) {
  switch (verdict.kind) {
    case Verdict::Kind::Done: return;
    // The sender gets no answer: a stream still in flight when its view changes hands is ordinary.
    case Verdict::Kind::Ignored: ++droppedStreams_; return;
    case Verdict::Kind::Drop: return drop(conn, verdict.reason, verdict.detail);
    case Verdict::Kind::Refused: break;
  }
  // The operation is named by its position in the net::Operation variant, cut to one byte, so the
  // order of the alternatives is something the receiver depends on.
  outbox_.send(conn, ev::Refused{static_cast<uint8_t>(operation), verdict.refusal, verdict.detail});
  // Refusals that an honest client meets in play (a full room, a lost race
  // for a value) are not worth a line; the rest point at a peer overstepping.
  const Refusal r = verdict.refusal;
  if (r == Refusal::NotAllowed || r == Refusal::MasterActive || r == Refusal::OverShare || r == Refusal::OverCap ||
      r == Refusal::ServerBudget || r == Refusal::TooManyRooms || r == Refusal::SceneNotAllowed ||
      r == Refusal::MasterKey || r == Refusal::LevelRule || r == Refusal::MasterCall || r == Refusal::ObjectCap) {
    log_.info("refused " + std::string(net::operationName(operation)) + " from " + describe(conn) + ": " +
              net::refusalName(r) + (verdict.detail.empty() ? "" : " (" + printable(verdict.detail) + ")"));
  }
}

// The order matters: describe() reads the room through the entry, so the log line precedes
// forget(); the notice is sent before the disconnect; the entry goes last. A second call for the
// same connection does nothing. Afterwards, references to its Connection dangle.
void ServerCore::drop(ConnectionId conn, DropReason reason, const std::string& detail, bool discardQueued) {
  auto it = connections_.find(conn);
  if (it == connections_.end()) return;
  log_.warning("dropped " + describe(conn) + ": " + net::dropReasonName(reason) +
               (detail.empty() ? "" : " (" + printable(detail) + ")"));
  forget(it->second);
  outbox_.send(conn, ev::Dropped{reason, detail});
  outbox_.disconnect(conn, discardQueued);
  connections_.erase(it);
}

void ServerCore::shutdown() {
  // The ids are copied first because drop() erases from connections_, which would break a loop
  // running over it. Sorting makes the drops go out by rising id.
  std::vector<ConnectionId> all;
  for (const auto& [conn, c] : connections_) all.push_back(conn);
  std::sort(all.begin(), all.end());
  for (ConnectionId conn : all) drop(conn, DropReason::ShuttingDown);
}

std::string ServerCore::describe(ConnectionId conn) const {
  std::string text = "connection " + std::to_string(conn);
  auto it = connections_.find(conn);
  if (it != connections_.end() && it->second.room) {
    text += " (room " + printable(it->second.room->name()) + ", peer " + std::to_string(it->second.peer) + ")";
  }
  return text;
}

Verdict ServerCore::hello(ConnectionId conn, Connection& c, const op::Hello& m) {
  if (c.greeted) return Verdict::dropSender(DropReason::BrokenRule, "second hello");
  // The versions must be equal; a newer client is turned away like an older one.
  if (m.version != net::kProtocolVersion)
    return Verdict::dropSender(DropReason::Version, std::to_string(m.version) + ", this server speaks " +
                                                        std::to_string(net::kProtocolVersion));
  c.greeted = true;
  c.nickname = cleanNickname(m.nickname, limits_.maxNicknameBytes);
  outbox_.send(conn, ev::Welcome{net::kProtocolVersion, now_});
  return Verdict::done();
}

// Each operation in its own overload; operations on a room need membership.
struct ServerCore::Handler {
  // A Handler lives for one visit. Its c points into connections_, so an operation that must end
  // the connection returns a dropSender verdict and leaves the dropping to reply(), after the
  // visit is over.
  ServerCore& core;
  ConnectionId conn;
  Connection& c;

  Verdict operator()(const op::Hello& m) { return core.hello(conn, c, m); }
  Verdict operator()(const op::JoinLobby&) {
    if (c.room) return Verdict::refuse(Refusal::AlreadyInRoom);
    c.inLobby = true;
    core.outbox_.send(conn, ev::LobbyJoined{});
    return Verdict::done();
  }
  Verdict operator()(const op::JoinRandom& m) { return core.joinRandom(conn, c, m.playerProps, {}); }
  Verdict operator()(const op::JoinRandomPassingBy& m) { return core.joinRandom(conn, c, m.playerProps, m.passBy); }
  Verdict operator()(const op::CreateRoom& m) { return core.createRoom(conn, c, m); }
  Verdict operator()(const op::JoinOrCreateRoom& m) { return core.joinOrCreate(conn, c, m); }
  Verdict operator()(const op::JoinRoom& m) { return core.joinRoom(conn, c, m); }
  Verdict operator()(const op::LeaveRoom&) {
    if (!c.room) return Verdict::refuse(Refusal::NotInRoom);
    core.leaveRoom(c);
    return Verdict::done();
  }
  Verdict operator()(const op::SetNickname& m) {
    // The room is given the cleaned name, never the raw one. Outside a room the name is just kept
    // on the connection.
    c.nickname = cleanNickname(m.nickname, core.limits_.maxNicknameBytes);
    if (c.room) c.room->rename(c.peer, c.nickname, core.outbox_);
    return Verdict::done();
  }
  Verdict operator()(const op::Ping& m) {
    // The client's own time goes back untouched, so it can measure the round trip; the server's
    // time is that of the last tick.
    core.outbox_.send(conn, ev::Pong{m.clientTime, core.now_});
    return Verdict::done();
  }
  Verdict operator()(const op::Stream& m) {
    if (!c.room) return Verdict::ignore("stream outside a room");
    size_t bytes = 0;
    // Only the encoded values count towards this limit, not the view id or the rest of the packet.
    for (const net::Value& v : m.payload) bytes += net::encodedValueSize(v);
    if (bytes > core.limits_.maxStreamBytes) return Verdict::dropSender(DropReason::Oversized, "stream");
    return c.room->stream(c.peer, m, core.outbox_);
  }
  // The rest act on the sender's room.
  template <class M>
  Verdict operator()(const M& m) {
    // Overloads written for one operation win over this template. A new operation without its own
    // overload lands here, is refused outside a room, and needs an inRoom() to compile.
    if (!c.room) return Verdict::refuse(Refusal::NotInRoom);
    return inRoom(*c.room, m);
  }

  // A write marks where the room's news stands, so that its writer's next object waits only that far.
  Verdict inRoom(Room& r, const op::SetRoomProps& m) {
    // The write is an argument, so its news is in the outbox before the mark is set, and a refused
    // write sets none. Peer 3 marks 0x80000003, and its next instantiate() fences on that same
    // mark.
    return r.markWrite(c.peer, r.setRoomProps(c.peer, m, core.outbox_), core.outbox_);
  }
  Verdict inRoom(Room& r, const op::ChangeArrayElement& m) {
    return r.markWrite(c.peer, r.changeArrayElement(c.peer, m, core.outbox_), core.outbox_);
  }
  Verdict inRoom(Room& r, const op::SetPeerProps& m) {
    return r.markWrite(c.peer, r.setPeerProps(c.peer, m, core.outbox_), core.outbox_);
  }
  Verdict inRoom(Room& r, const op::RemoteCall& m) { return r.remoteCall(c.peer, m, core.outbox_); }
  Verdict inRoom(Room& r, const op::RemoveBufferedCalls& m) { return r.removeBufferedCalls(c.peer, m); }
  Verdict inRoom(Room& r, const op::Instantiate& m) {
    Verdict v = r.instantiate(c.peer, m, core.outbox_);
    // noteHostObject() changes the room's state and returns true just once, so it is asked only
    // after a successful instantiation; a refused object must not use up the sign.
    if (v.ok() && r.noteHostObject(c.peer)) core.hostReady(r);
    return v;
  }
  Verdict inRoom(Room& r, const op::Destroy& m) { return r.destroy(c.peer, m, core.outbox_); }
  Verdict inRoom(Room& r, const op::TransferOwnership& m) { return r.transferOwnership(c.peer, m, core.outbox_); }
  Verdict inRoom(Room& r, const op::SetMaster& m) { return r.setMaster(c.peer, m, core.outbox_); }
  Verdict inRoom(Room& r, const op::LoadScene& m) {
    Verdict v = r.loadScene(c.peer, m, core.outbox_);
    if (v.ok() && core.watcher_) core.watcher_->roomChanged(r);  // a room with a scene is offered
    return v;
  }
};

Verdict ServerCore::dispatch(ConnectionId conn, Connection& c, const net::Operation& op) {
  return std::visit(Handler{*this, conn, c}, op);
}

// Recounts everything from connections_ and rooms_ and returns the first mismatch, or an empty
// string when all agree.
std::string ServerCore::checkInvariants() const {
  if (roomIds_.size() != rooms_.size()) return "room index out of step";
  std::unordered_map<std::string, size_t> perAddress;
  std::unordered_map<ConnectionId, size_t> made;
  for (const auto& [conn, c] : connections_) {
    ++perAddress[c.address];
    // The count is a running one: with a cap of 2, the third connection from an address makes it 3
    // and is reported. An empty address gives the same message.
    if (c.address.empty() || perAddress[c.address] > limits_.maxConnectionsPerAddress) return "address over its cap";
    if (!c.room) continue;
    const RoomPeer* p = c.room->peer(c.peer);
    if (!p || p->conn != conn) return "connection not in its room";
  }
  // Equal sizes, and then a match for each address, together rule out leftover entries as well as
  // wrong counts.
  if (perAddress.size() != connectionsPerAddress_.size()) return "address counts out of step";
  for (const auto& [address, n] : perAddress) {
    auto it = connectionsPerAddress_.find(address);
    if (it == connectionsPerAddress_.end() || it->second != n) return "address counts out of step";
  }
  size_t state = 0;
  for (const auto& [id, room] : rooms_) {
    if (std::string problem = room->checkInvariants(); !problem.empty()) return room->name() + ": " + problem;
    for (const auto& [number, p] : room->peers()) {
      auto it = connections_.find(p.conn);
      // The reverse of the check on connections above: a member whose connection is gone or points
      // to another room is caught here.
      if (it == connections_.end() || it->second.room != room.get()) return room->name() + ": stale member";
    }
    if (room->creator() != 0) ++made[room->creator()];
    state += room->stateBytes();
  }
  for (const auto& [conn, c] : connections_) {
    // A connection that made no room gets a zero from [], so its roomsMade must be empty.
    if (c.roomsMade.size() != made[conn]) return "rooms made by connection " + std::to_string(conn) + " miscounted";
  }
  // Must be equal, not merely enough: a figure too low would let rooms grow past the budget, one
  // too high would refuse writes that fit.
  if (state != budget_.used()) return "budget out of step";
  return {};
}

}  // namespace server
