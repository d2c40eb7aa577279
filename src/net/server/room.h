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
#include "net/server/limits.h"
#include "net/server/outbox.h"

namespace server {

// What became of an operation.
struct Verdict {
  enum class Kind { Done, Refused, Dropped, Kick };  // Dropped: refused without a reply
  Kind kind = Kind::Done;
  net::Refusal refusal = net::Refusal::NotAllowed;
  std::string detail;

  static Verdict done() { return {}; }
  static Verdict refuse(net::Refusal r, std::string detail = {}) { return {Kind::Refused, r, std::move(detail)}; }
  static Verdict drop(std::string detail) { return {Kind::Dropped, net::Refusal::NotAllowed, std::move(detail)}; }
  static Verdict kick(std::string reason) { return {Kind::Kick, net::Refusal::NotAllowed, std::move(reason)}; }
};

struct RoomPeer {
  ConnectionId conn = 0;
  net::PeerNumber number = 0;
  std::string nickname;
  net::Properties props;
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
  Room(std::string name, const net::RoomOptions& options, double epoch, const Limits& limits);

  const std::string& name() const { return name_; }
  const net::RoomOptions& options() const { return options_; }
  bool empty() const { return peers_.empty(); }
  bool full() const;
  bool acceptsRandomJoin() const { return options_.visible && options_.open && !full(); }
  net::PeerNumber master() const { return master_; }
  const std::map<net::PeerNumber, RoomPeer>& peers() const { return peers_; }
  const RoomPeer* peer(net::PeerNumber number) const;
  const net::Properties& props() const { return props_; }
  const RoomBuffer& buffer() const { return buffer_; }
  const std::map<int32_t, ViewRecord>& views() const { return views_; }
  int32_t sceneIndex() const { return sceneIndex_; }

  // When an empty room may be removed (server time).
  double emptySince() const { return emptySince_; }

  // Membership. `admit` sends the newcomer the room and what it kept, and tells
  // everyone else; the number is the room's next one, never reused.
  Verdict checkAdmission(bool byName) const;
  Verdict checkInitialProps(const net::Properties& roomProps, const net::Properties& playerProps) const;
  net::PeerNumber admit(ConnectionId conn, const std::string& nickname, net::Properties playerProps, Outbox& out);
  void setInitialProps(net::Properties props) { props_ = std::move(props); }
  void remove(net::PeerNumber number, double now, Outbox& out);
  void rename(net::PeerNumber number, const std::string& nickname, Outbox& out);

  // Operations of member `sender`.
  Verdict setRoomProps(net::PeerNumber sender, const net::op::SetRoomProps& op, Outbox& out);
  Verdict setPeerProps(net::PeerNumber sender, const net::op::SetPeerProps& op, Outbox& out);
  Verdict setMaster(net::PeerNumber sender, const net::op::SetMaster& op, Outbox& out);
  Verdict loadScene(net::PeerNumber sender, const net::op::LoadScene& op, Outbox& out);
  Verdict remoteCall(net::PeerNumber sender, const net::op::RemoteCall& op, Outbox& out);
  Verdict removeBufferedCalls(net::PeerNumber sender, const net::op::RemoveBufferedCalls& op);
  Verdict instantiate(net::PeerNumber sender, const net::op::Instantiate& op, Outbox& out);
  Verdict destroy(net::PeerNumber sender, const net::op::Destroy& op, Outbox& out);
  Verdict transferOwnership(net::PeerNumber sender, const net::op::TransferOwnership& op, Outbox& out);
  Verdict stream(net::PeerNumber sender, const net::op::Stream& op, Outbox& out);

  // Broken promises of this class, as text (empty when sound); for tests and fuzzing.
  std::string checkInvariants() const;

 private:
  // Who acts for a view: its owner, or the master when it has none.
  net::PeerNumber controller(net::PeerNumber owner) const { return owner != 0 ? owner : master_; }
  bool isMember(net::PeerNumber n) const { return peers_.count(n) != 0; }
  void sendToAll(const net::Packet& packet, net::Channel channel, Outbox& out, net::PeerNumber except = 0) const;
  Verdict checkBufferRoom(size_t extraBytes) const;
  void sendSnapshot(const RoomPeer& joiner, Outbox& out) const;
  void replayBuffer(const RoomPeer& joiner, Outbox& out) const;
  void destroyObject(int32_t objectViewId, net::PeerNumber sender, net::PeerNumber except, Outbox& out);
  void releaseObjectsOf(net::PeerNumber leaver, Outbox& out);

  std::string name_;
  net::RoomOptions options_;
  double epoch_ = 0.0;
  const Limits& limits_;
  std::map<net::PeerNumber, RoomPeer> peers_;
  net::PeerNumber master_ = 0;
  net::PeerNumber nextNumber_ = 1;
  net::Properties props_;
  int32_t sceneIndex_ = -1;
  std::map<int32_t, ViewRecord> views_;
  RoomBuffer buffer_;
  double emptySince_ = 0.0;
};

// Encoded size of a property set, as the caps count it.
size_t encodedSize(const net::Properties& props);

}  // namespace server
