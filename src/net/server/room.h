#pragma once
// One room: its peers, its master, its properties, its objects with their
// owners, and what it keeps for late joiners. Every operation names the
// sending peer as the server knows it; what the room relays carries that
// number, never one the client chose.

#include <map>
#include <string>
#include <vector>

#include "net/protocol.h"
#include "net/server/buffer.h"
#include "net/server/domains.h"
#include "net/server/limits.h"
#include "net/server/outbox.h"
#include "net/server/shares.h"
#include "net/server/state_budget.h"

namespace server {

// What became of an operation.
struct Verdict {
  enum class Kind { Done, Refused, Ignored, Drop };  // Ignored: refused without a reply
  Kind kind = Kind::Done;
  net::Refusal refusal = net::Refusal::NotAllowed;
  net::DropReason reason = net::DropReason::BrokenRule;
  std::string detail;

  bool ok() const { return kind == Kind::Done; }
  static Verdict done() { return {}; }
  static Verdict refuse(net::Refusal r, std::string detail = {}) {
    return {Kind::Refused, r, net::DropReason::BrokenRule, std::move(detail)};
  }
  static Verdict ignore(std::string detail) {
    return {Kind::Ignored, net::Refusal::NotAllowed, net::DropReason::BrokenRule, std::move(detail)};
  }
  static Verdict dropSender(net::DropReason reason, std::string detail = {}) {
    return {Kind::Drop, net::Refusal::NotAllowed, reason, std::move(detail)};
  }
};

struct RoomPeer {
  ConnectionId conn = 0;
  net::PeerNumber number = 0;
  std::string nickname;
  std::string address;  // whose share of the room's kept state its writes count against
  net::Properties props;
  size_t propBytes = 0;
  double enteredAt = 0.0;
  int32_t seat = -1;  // the seat the master last gave it; -1: none yet
};

// A view the server knows: one of an instantiated object's views, or a scene
// view whose owner was changed.
struct ViewRecord {
  net::PeerNumber creator = 0;  // 0 for scene views
  net::PeerNumber owner = 0;    // 0: nobody; the master acts for it
  int32_t objectViewId = 0;     // the first view of the object it belongs to; 0 for scene views
};

class Room {
 public:
  // `clock` is the server's time in seconds, read whenever the room needs it.
  Room(std::string name, const net::RoomOptions& options, ConnectionId creator, const double& clock,
       const Limits& limits, StateBudget& budget);

  const std::string& name() const { return name_; }
  const net::RoomOptions& options() const { return options_; }
  // The connection that made it, while that one is connected; else 0.
  ConnectionId creator() const { return creator_; }
  void forgetCreator() { creator_ = 0; }
  bool empty() const { return peers_.empty(); }
  bool full() const;
  // Random join offers only rooms that are under way: a scene is loaded.
  bool acceptsRandomJoin() const {
    return options_.visible && options_.open && !closed_ && sceneIndex_ >= 0 && !full();
  }
  net::PeerNumber master() const { return master_; }
  // Anything a member sends; from the master, it is heard, as its peers'
  // watchdogs count it.
  void heardFrom(net::PeerNumber sender) {
    if (sender == master_) masterHeardAt_ = now();
  }
  const std::map<net::PeerNumber, RoomPeer>& peers() const { return peers_; }
  const RoomPeer* peer(net::PeerNumber number) const;
  const net::Properties& props() const { return props_; }
  const RoomBuffer& buffer() const { return buffer_; }
  const std::map<int32_t, ViewRecord>& views() const { return views_; }
  int32_t sceneIndex() const { return sceneIndex_; }
  size_t stateBytes() const;

  // When an empty room may be removed (server time).
  double emptySince() const { return emptySince_; }
  double createdAt() const { return createdAt_; }
  // A closed room takes no one else in; those in it stay.
  bool closed() const { return closed_; }
  void close() { closed_ = true; }
  // Made by a join-or-create: while its maker loads the match, others who
  // ask to join or create come in too, rather than each making a room.
  bool madeByMatchmaking() const { return madeByMatchmaking_; }
  void markMadeByMatchmaking() { madeByMatchmaking_ = true; }
  // Hosted: a world of the server's own is the peer `hostPeer` and made the
  // room; it is ready once its bots are in the loaded match (room_hosting.cpp).
  bool hosted() const { return hostPeer_ != 0; }
  net::PeerNumber hostPeer() const { return hostPeer_; }
  void markHosted(net::PeerNumber host) { hostPeer_ = host; }
  bool hostReady() const { return hostReady_; }
  bool noteHostObject(net::PeerNumber sender);
  size_t humanCount() const { return peers_.size() - (hosted() && isMember(hostPeer_) ? 1 : 0); }
  bool acceptsJoinWhileStarting() const {
    return options_.visible && options_.open && !closed_ && sceneIndex_ < 0 && !full() && !empty();
  }

  // Membership. `admit` sends the newcomer the room and what it kept, and tells
  // everyone else; the number is the lowest one free (see freeNumber).
  Verdict checkAdmission(bool byName) const;
  Verdict checkInitialProps(const std::string& writer, const net::Properties& roomProps,
                            const net::Properties& playerProps) const;
  net::PeerNumber admit(ConnectionId conn, const std::string& nickname, const std::string& address,
                        net::Properties playerProps, Outbox& out);
  void setInitialProps(net::Properties props, const std::string& writer);
  void remove(net::PeerNumber number, Outbox& out);
  void rename(net::PeerNumber number, const std::string& nickname, Outbox& out);

  // Operations of member `sender`.
  Verdict setRoomProps(net::PeerNumber sender, const net::op::SetRoomProps& op, Outbox& out);
  Verdict changeArrayElement(net::PeerNumber sender, const net::op::ChangeArrayElement& op, Outbox& out);
  Verdict setPeerProps(net::PeerNumber sender, const net::op::SetPeerProps& op, Outbox& out);
  Verdict setMaster(net::PeerNumber sender, const net::op::SetMaster& op, Outbox& out);
  Verdict loadScene(net::PeerNumber sender, const net::op::LoadScene& op, Outbox& out);
  Verdict remoteCall(net::PeerNumber sender, const net::op::RemoteCall& op, Outbox& out);
  Verdict removeBufferedCalls(net::PeerNumber sender, const net::op::RemoveBufferedCalls& op);
  Verdict instantiate(net::PeerNumber sender, const net::op::Instantiate& op, Outbox& out);
  Verdict destroy(net::PeerNumber sender, const net::op::Destroy& op, Outbox& out);
  Verdict transferOwnership(net::PeerNumber sender, const net::op::TransferOwnership& op, Outbox& out);
  // After a property write of `sender` that `verdict` judged (room_order.cpp).
  Verdict markWrite(net::PeerNumber sender, Verdict verdict, Outbox& out) const;
  Verdict stream(net::PeerNumber sender, const net::op::Stream& op, Outbox& out);

  // Broken promises of this class, as text (empty when sound); for tests and fuzzing.
  std::string checkInvariants() const;

 private:
  // What one room value costs its writer's share and the room's cap.
  struct KeyCharge {
    std::string writer;
    size_t bytes = 0;
  };

  double now() const { return clock_; }
  // Who acts for a view: its owner, or the master when it has none.
  net::PeerNumber controller(net::PeerNumber owner) const { return owner != 0 ? owner : master_; }
  bool isMember(net::PeerNumber n) const { return peers_.count(n) != 0; }
  void sendToAll(const net::Packet& packet, net::Channel channel, Outbox& out, net::PeerNumber except = 0) const;
  // Ordering across domains (room_order.cpp, server/domains.h).
  struct Wait {
    int32_t object = 0;          // the object's key, which names its mark
    net::DomainSet made = 0;     // wait for these as far as the object's last make-up change (its mark)
    net::DomainSet earlier = 0;  // wait for everything sent before in these
  };
  void fenceAll(net::DomainSet waitOn, net::DomainSet holdBack, Outbox& out, net::PeerNumber except = 0) const;
  void fenceAll(const Wait& wait, net::Domain domain, Outbox& out, net::PeerNumber except = 0) const;
  void markAll(int32_t object, Outbox& out, net::PeerNumber except = 0) const;
  void markAll(uint32_t mark, Outbox& out, net::PeerNumber except = 0) const;
  void fenceOnWrites(net::PeerNumber maker, net::Domain domain, Outbox& out, net::PeerNumber except = 0) const;
  Wait orderObject(int32_t viewId, const std::string* method, net::Domain domain);
  void forgetObjectOrder(int32_t objectViewId, Outbox& out);
  void sendSnapshot(const RoomPeer& joiner, Outbox& out) const;
  void replayBuffer(const RoomPeer& joiner, Outbox& out) const;

  // Numbers and the master role (room_master.cpp).
  net::PeerNumber freeNumber() const;
  void appoint(net::PeerNumber master, net::PeerNumber handedBy);
  Verdict checkClaim(net::PeerNumber claimant) const;
  Verdict checkClaimOnHost(net::PeerNumber claimant) const;
  // The master, or the one before it for a moment after the change: its
  // writes sent before it heard of the change still land.
  bool writesAsMaster(net::PeerNumber sender) const;
  // Whether a call of `sender` is marked as the master's (see room_master.cpp).
  bool callsAsMaster(net::PeerNumber sender) const;

  // Kept state against the caps, the shares and the server's budget (room_state.cpp).
  Verdict checkRoomValues(const std::string& writer, const net::Properties& changes, const net::Properties& next) const;
  void chargeRoomValues(const std::string& writer, const net::Properties& changes, const net::Properties& next);
  Verdict checkPeerValues(const net::Properties& values) const;
  Verdict checkKeep(const std::string& writer, size_t bytes) const;
  Verdict checkGrowth(size_t extraBytes) const;
  void recharge() { charge_.set(stateBytes()); }

  // What the game gives each peer to write (write_rules.cpp).
  bool isMasterKey(const std::string& key) const;
  Verdict checkRoomWriter(net::PeerNumber sender, const net::Properties& changes) const;
  Verdict checkElementWriter(net::PeerNumber sender, const net::op::ChangeArrayElement& op) const;
  Verdict checkCaller(net::PeerNumber sender, const std::string& method) const;
  Verdict checkObjectCount(net::PeerNumber sender, int32_t objectViewId) const;
  void noteSeat(net::PeerNumber sender, const net::op::RemoteCall& op);

  Verdict changeRoomProps(net::PeerNumber sender, const net::Properties& changes, bool echo, Outbox& out);
  void destroyObject(int32_t objectViewId, net::PeerNumber sender, net::PeerNumber except, Outbox& out);
  void releaseObjectsOf(net::PeerNumber leaver, Outbox& out);

  std::string name_;
  net::RoomOptions options_;
  ConnectionId creator_ = 0;
  const double& clock_;
  double createdAt_ = 0.0;
  double epoch_ = 0.0;
  const Limits& limits_;
  std::map<net::PeerNumber, RoomPeer> peers_;
  size_t peerPropBytes_ = 0;

  net::PeerNumber master_ = 0;
  double masterSince_ = 0.0;     // when the current master got the role
  double masterHeardAt_ = 0.0;   // when it last sent anything (see heardFrom)
  net::PeerNumber handedBy_ = 0;  // who handed the role over to it, if it was handed
  net::PeerNumber previousMaster_ = 0;  // who held the role until masterSince_

  net::Properties props_;
  size_t propBytes_ = 0;
  std::map<std::string, KeyCharge> keyCharges_;
  Shares valueShares_;
  int32_t sceneIndex_ = -1;
  bool closed_ = false;
  bool madeByMatchmaking_ = false;
  net::PeerNumber hostPeer_ = 0;
  bool hostReady_ = false;
  std::map<int32_t, ViewRecord> views_;
  // Per object (its first view id, or a scene view's id): the domain of the
  // last change of its make-up (instantiation, owner) and of the last call
  // of each kind, relayed (room_order.cpp). -1: none yet.
  struct ObjectOrder {
    int structure = -1;
    std::map<std::string, int> calls;
  };
  std::map<int32_t, ObjectOrder> objectOrder_;
  RoomBuffer buffer_;
  double emptySince_ = 0.0;
  StateBudget::Charge charge_;
};

// Encoded size of a property set, as the caps count it.
size_t encodedSize(const net::Properties& props);
// Encoded size of one key and its value.
size_t encodedSize(const std::string& key, const net::Value& value);

}  // namespace server
