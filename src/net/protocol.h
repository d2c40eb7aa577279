#pragma once
// The messages between a room client and the room server.
//
// Operations go from a client to the server, events from the server to the
// clients. Every event that reports what a peer did carries `sender`, the peer
// number that the server itself assigned to the connection the operation came
// on: clients never name themselves, so none can speak for another.
//
// A message is one byte of kind (its position in the Operation / Event variant
// plus one) followed by its fields in declaration order. The variants are
// append-only: reordering them changes the wire.

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "net/ids.h"
#include "net/value.h"
#include "net/wire.h"

namespace net {

// 2: refusals and drops with reasons, random join that passes rooms by.
// 3: moved answers to another shard or server, quantised vectors and rotations.
// 4: join or create as one request.
// 5: relayed calls and objects marked with whether their sender was master.
// 6: element changes of room arrays, applied by the server.
// 7: reliable traffic in ordering domains (room state apart, one per sender) with fences between them.
// 8: what the server sends one peer in a send window, gathered into one packet per channel (batch_packet.h);
//    state updates relayed in a short form (encodeCompact).
// 9: a death call names its orbs, its killer's seat and whether it is a dead human leaving; orbs are claimed
//    from and granted by the master (calls of another shape are dropped).
inline constexpr uint16_t kProtocolVersion = 9;
inline constexpr size_t kMaxNameBytes = 64;  // room names, nicknames, method and template names
inline constexpr size_t kMaxRoomsPassedBy = 16;  // rooms one random join may be told to skip
inline constexpr size_t kMaxPeersInSnapshot = 255;
inline constexpr size_t kMaxViewsPerObject = 16;

// What the master sent before it heard that the role had moved is still on
// its way for about one of its round trips: for this long after a change the
// previous master's writes (on the server) and calls (on the peers) still
// count as the master's. Nobody else gains a right by it.
inline constexpr double kPreviousMasterGraceSeconds = 2.0;

enum class CallTarget : uint8_t {
  All,                   // the sender runs it at once; the server relays it to the others
  Others,                // the server relays it to the others only
  AllBuffered,           // as All, and kept for peers that join later
  OthersBuffered,        // as Others, and kept for peers that join later
  AllViaServer,          // the server relays it to everyone, the sender too, in one order
  AllBufferedViaServer,  // as AllViaServer, and kept for peers that join later
  Peer,                  // the server relays it to one peer (the sender included, if named)
  Last = Peer,
};

bool callTargetIsBuffered(CallTarget t);
bool callTargetRunsLocally(CallTarget t);     // the sender runs it before sending
bool callTargetEchoesToSender(CallTarget t);  // the server sends it back to the sender

enum class Refusal : uint8_t {
  NoRoomFound,         // random join found no visible, open room with a free place
  RoomExists,          // create with a name that is taken
  RoomNotFound,        // join by name of a room that does not exist
  RoomFull,
  RoomClosed,
  ServerFull,          // no more rooms on this server
  AlreadyInRoom,
  NotInRoom,
  PropertiesConflict,  // a conditional write found other values than expected
  NotAllowed,          // the sender lacks the right (not owner, not master, ...)
  UnknownView,
  UnknownPeer,
  BadViewIds,          // ids outside the sender's range, repeated, or in use
  MasterActive,        // a claim of the master role while the master is still heard from
  OverShare,           // the write would take the writer past its share of the room's kept state
  OverCap,             // the write would take the room (or a peer's values) past its cap
  ServerBudget,        // the server holds as much room state as it may
  TooManyRooms,        // the connection already made as many rooms as it may
  SceneNotAllowed,     // not a scene rooms on this server may load
  NoSuchElement,       // an element change of a key that holds no int array, or an index past its end
  MasterKey,           // a write of a room value only the master writes
  LevelRule,           // a change of the levels that the game gives no player
  MasterCall,          // a call whose word counts only from the master
  ObjectCap,           // the sender holds as many objects as a player may
  Last = ObjectCap,
};

const char* refusalName(Refusal r);

// Why the server dropped a connection; sent in its last message.
enum class DropReason : uint8_t {
  Malformed,         // a message that does not decode
  Oversized,         // a message over the size cap
  BrokenRule,        // against the protocol: an operation before hello, on the wrong channel, ...
  Version,           // another protocol version
  HelloTimeout,      // no hello soon enough after connecting
  AddressLimit,      // too many connections from one address
  RateLimit,         // more messages or bytes a second than allowed
  SendQueueFull,     // stopped taking in what the server sends
  ShuttingDown,
  Last = ShuttingDown,
};

const char* dropReasonName(DropReason r);

// What an element change does: adds to the element (saturating at the int's
// range) or sets it.
enum class ElementChange : uint8_t { Add, Set, Last = Set };
int32_t changedElement(int32_t current, ElementChange how, int32_t value);

struct RoomOptions {
  bool visible = true;   // random join may pick it
  bool open = true;      // anyone may join it
  uint8_t maxPeers = 0;  // 0: the server's cap
  int32_t playerTtlMs = 0;
  int32_t emptyRoomTtlMs = 0;    // how long an empty room is kept before it is removed
  bool cleanupOnLeave = true;    // a leaving peer's objects and buffered calls leave with it
  bool echoProperties = true;    // property changes are relayed to the writer too

  bool operator==(const RoomOptions&) const = default;
  template <class A, class S>
  static void fields(A& a, S& s) {
    a(s.visible), a(s.open), a(s.maxPeers), a(s.playerTtlMs), a(s.emptyRoomTtlMs), a(s.cleanupOnLeave),
        a(s.echoProperties);
  }
};

struct PeerInfo {
  PeerNumber number = 0;
  std::string nickname;
  Properties props;
  template <class A, class S>
  static void fields(A& a, S& s) {
    a(s.number), a.name(s.nickname), a(s.props);
  }
};

// What a remote call carries to the peers that run it. The operation adds
// where it goes (for the server alone); the event, who sent it.
struct CallBody {
  int32_t viewId = 0;
  std::string method;
  std::vector<Value> args;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.viewId), a.name(s.method), a(s.args); }
};

// ---- operations (client to server) ----
namespace op {

struct Hello {
  uint16_t version = kProtocolVersion;
  std::string nickname;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.version), a.name(s.nickname); }
};
struct JoinLobby {
  template <class A, class S>
  static void fields(A&, S&) {}
};
struct JoinRandom {
  Properties playerProps;  // the joiner's properties as it enters
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.playerProps); }
};
struct CreateRoom {
  std::string name;  // empty: the server makes one up
  RoomOptions options;
  Properties roomProps;
  Properties playerProps;
  template <class A, class S>
  static void fields(A& a, S& s) { a.name(s.name), a(s.options), a(s.roomProps), a(s.playerProps); }
};
struct JoinRoom {
  std::string name;
  Properties playerProps;
  template <class A, class S>
  static void fields(A& a, S& s) { a.name(s.name), a(s.playerProps); }
};
struct LeaveRoom {
  template <class A, class S>
  static void fields(A&, S&) {}
};
struct SetNickname {
  std::string nickname;
  template <class A, class S>
  static void fields(A& a, S& s) { a.name(s.nickname); }
};
// A nil value in `changes` removes the key. With `expected` set, the write is
// applied only if every expected key still holds that value (nil: is absent).
struct SetRoomProps {
  Properties changes;
  Properties expected;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.changes), a(s.expected); }
};
struct SetPeerProps {
  PeerNumber peer = 0;
  Properties changes;
  Properties expected;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.peer), a(s.changes), a(s.expected); }
};
struct RemoteCall {
  CallTarget target = CallTarget::All;
  PeerNumber targetPeer = 0;  // for CallTarget::Peer
  CallBody call;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.target), a(s.targetPeer), CallBody::fields(a, s.call); }
};
struct RemoveBufferedCalls {
  int32_t viewId = 0;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.viewId); }
};
// Always kept for late joiners until the object is destroyed.
struct Instantiate {
  std::string templateName;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  uint8_t group = 0;
  std::vector<Value> data;
  std::vector<int32_t> viewIds;  // the object's views, allocated by the sender from its own range
  template <class A, class S>
  static void fields(A& a, S& s) {
    a.name(s.templateName), a(s.position), a(s.rotation), a(s.group), a(s.data), a.viewIds(s.viewIds);
  }
};
// Destroys the object that carries `viewId` (all of its views).
struct Destroy {
  int32_t viewId = 0;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.viewId); }
};
struct TransferOwnership {
  int32_t viewId = 0;
  PeerNumber owner = 0;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.viewId), a(s.owner); }
};
struct SetMaster {
  PeerNumber peer = 0;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.peer); }
};
// Sent on the unreliable channel; a late one is dropped, not retried.
struct Stream {
  int32_t viewId = 0;
  double time = 0.0;  // the sender's shared clock when the state was taken
  std::vector<Value> payload;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.viewId), a(s.time), a(s.payload); }
};
struct LoadScene {
  int32_t sceneIndex = 0;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.sceneIndex); }
};
struct Ping {
  double clientTime = 0.0;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.clientTime); }
};
// As JoinRandom, never into one of `passBy` (rooms where this peer found no place).
struct JoinRandomPassingBy {
  Properties playerProps;
  std::vector<std::string> passBy;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.playerProps), a.names(s.passBy, kMaxRoomsPassedBy); }
};
// Joins an open room, or one that is being made for a match, and only when
// there is neither makes a room with these options and values: one answer,
// so two players who ask at the same moment meet in one room. A room it
// makes is reported as made (RoomCreated) before the join.
struct JoinOrCreateRoom {
  RoomOptions options;
  Properties roomProps;
  Properties playerProps;
  std::vector<std::string> passBy;
  template <class A, class S>
  static void fields(A& a, S& s) {
    a(s.options), a(s.roomProps), a(s.playerProps), a.names(s.passBy, kMaxRoomsPassedBy);
  }
};

// Changes one element of an int array room value where the server holds it,
// so that two peers changing different elements (or adding to the same one)
// at the same moment both count; the server relays the whole new array.
struct ChangeArrayElement {
  std::string key;
  uint8_t index = 0;
  ElementChange how = ElementChange::Add;
  int32_t value = 0;
  template <class A, class S>
  static void fields(A& a, S& s) { a.name(s.key), a(s.index), a(s.how), a(s.value); }
};

}  // namespace op

using Operation = std::variant<op::Hello, op::JoinLobby, op::JoinRandom, op::CreateRoom, op::JoinRoom,
                               op::LeaveRoom, op::SetNickname, op::SetRoomProps, op::SetPeerProps,
                               op::RemoteCall, op::RemoveBufferedCalls, op::Instantiate, op::Destroy,
                               op::TransferOwnership, op::SetMaster, op::Stream, op::LoadScene, op::Ping,
                               op::JoinRandomPassingBy, op::JoinOrCreateRoom, op::ChangeArrayElement>;

// ---- events (server to client) ----
namespace ev {

// An event that relays what a peer sent: the sender's number, which the
// server stamps, then the fields of what it relays, as that peer sent them.
template <class Body>
struct Relayed : Body {
  PeerNumber sender = 0;
  Relayed() = default;
  Relayed(PeerNumber from, Body body) : Body(std::move(body)), sender(from) {}
  template <class A, class S>
  static void fields(A& a, S& s) {
    a(s.sender);
    Body::fields(a, s);
  }
};

struct Welcome {
  uint16_t version = kProtocolVersion;
  double serverTime = 0.0;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.version), a(s.serverTime); }
};
struct LobbyJoined {
  template <class A, class S>
  static void fields(A&, S&) {}
};
// An operation was refused; nothing changed. `operation` is the Operation index.
struct Refused {
  uint8_t operation = 0;
  Refusal reason = Refusal::NotAllowed;
  std::string detail;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.operation), a(s.reason), a(s.detail); }
};
struct RoomCreated {
  std::string room;
  template <class A, class S>
  static void fields(A& a, S& s) { a.name(s.room); }
};
// Sent to the joiner alone, followed by the room's kept instantiations and calls.
struct Joined {
  std::string room;
  RoomOptions options;
  PeerNumber localPeer = 0;
  PeerNumber master = 0;
  double epoch = 0.0;       // server time at which the room's shared clock reads 0
  int32_t sceneIndex = -1;  // the scene the room loaded, -1 for none yet
  std::vector<PeerInfo> peers;
  Properties roomProps;
  template <class A, class S>
  static void fields(A& a, S& s) {
    a.name(s.room), a(s.options), a(s.localPeer), a(s.master), a(s.epoch), a(s.sceneIndex), a(s.peers),
        a(s.roomProps);
  }
};
struct PeerEntered {
  PeerInfo peer;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.peer); }
};
// When the master left, `newMaster` names its successor (else 0): one event, so
// a client has the whole new state before it tells anyone.
struct PeerLeft {
  PeerNumber peer = 0;
  PeerNumber newMaster = 0;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.peer), a(s.newMaster); }
};
struct RoomPropsChanged {
  PeerNumber sender = 0;
  Properties changes;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.sender), a(s.changes); }
};
struct PeerPropsChanged {
  PeerNumber sender = 0;
  PeerNumber peer = 0;
  Properties changes;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.sender), a(s.peer), a(s.changes); }
};
struct MasterChanged {
  PeerNumber sender = 0;
  PeerNumber master = 0;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.sender), a(s.master); }
};
// A call or an object as the server relays it. Whether its sender held the
// master role when the server took it in travels with it: a peer that hears
// it later (from what the room keeps for joiners, or after the role moved)
// still tells a master's word from that of a peer that only thought it was one.
template <class Body>
struct MarkedRelay : Relayed<Body> {
  bool byMaster = false;
  MarkedRelay() = default;
  MarkedRelay(PeerNumber from, Body body, bool fromMaster = false)
      : Relayed<Body>(from, std::move(body)), byMaster(fromMaster) {}
  template <class A, class S>
  static void fields(A& a, S& s) {
    Relayed<Body>::fields(a, s);
    a(s.byMaster);
  }
};
using Call = MarkedRelay<CallBody>;
using Instantiated = MarkedRelay<op::Instantiate>;  // the sender is the creator
using Destroyed = Relayed<op::Destroy>;         // sender 0: the server, for a leaving peer's objects
using OwnershipChanged = Relayed<op::TransferOwnership>;  // sender 0: the server, telling a joiner
using Stream = Relayed<op::Stream>;
using SceneLoaded = Relayed<op::LoadScene>;
struct PeerRenamed {
  PeerNumber peer = 0;
  std::string nickname;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.peer), a.name(s.nickname); }
};
struct Pong {
  double clientTime = 0.0;
  double serverTime = 0.0;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.clientTime), a(s.serverTime); }
};
// No longer sent (Dropped says why with a code); kept so that the kinds keep their numbers.
struct Kicked {
  std::string reason;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.reason); }
};
// The last thing a dropped connection hears.
struct Dropped {
  DropReason reason = DropReason::BrokenRule;
  std::string detail;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.reason), a(s.detail); }
};
// The answer to a random join, a create or a join by name that another shard
// or server serves: connect to host:port and ask again there. An empty host
// is the host the client reached us at.
struct Moved {
  std::string host;
  uint16_t port = 0;
  template <class A, class S>
  static void fields(A& a, S& s) { a(s.host), a(s.port); }
};

}  // namespace ev

using Event = std::variant<ev::Welcome, ev::LobbyJoined, ev::Refused, ev::RoomCreated, ev::Joined,
                           ev::PeerEntered, ev::PeerLeft, ev::RoomPropsChanged, ev::PeerPropsChanged,
                           ev::MasterChanged, ev::Call, ev::Instantiated, ev::Destroyed, ev::OwnershipChanged,
                           ev::Stream, ev::SceneLoaded, ev::PeerRenamed, ev::Pong, ev::Kicked, ev::Dropped,
                           ev::Moved>;

// The position of message type T in its variant, i.e. its wire kind minus one.
template <class T, class V>
struct MessageIndex;
template <class T, class... Ts>
struct MessageIndex<T, std::variant<Ts...>> {
  static constexpr size_t value = [] {
    constexpr bool match[] = {std::is_same_v<T, Ts>...};
    for (size_t i = 0; i < sizeof...(Ts); ++i) {
      if (match[i]) return i;
    }
    return sizeof...(Ts);
  }();
};
template <class T>
inline constexpr uint8_t kOperationIndex = static_cast<uint8_t>(MessageIndex<T, Operation>::value);
template <class T>
inline constexpr uint8_t kEventIndex = static_cast<uint8_t>(MessageIndex<T, Event>::value);

const char* operationName(size_t index);
const char* eventName(size_t index);

// Encoding fails (returns false) only for values that no reader would accept:
// texts over their caps, lists over their caps.
bool encode(const Operation& op, Bytes& out);
bool encode(const Event& ev, Bytes& out);
// False, with a short reason in `error`, for anything but exactly one
// well-formed message.
bool decode(std::span<const uint8_t> data, Operation& out, std::string* error = nullptr);
bool decode(std::span<const uint8_t> data, Event& out, std::string* error = nullptr);

// The form in which the server relays a state update, most of what a busy
// server sends: the same event in fewer bytes. Kind 0xFD (no other event's,
// nor a batch's or a fence's), then the sender and the view id as zigzag
// varints, the time as in Stream, and the values counted by a varint.
// decode(Event) reads it as an ev::Stream; encode(Event) writes the full form.
// Least form so far: the game's update still takes 31 bytes; the time's 8 and the values' own u16 counts are next to go.
inline constexpr uint8_t kCompactStreamKind = 0xFD;
bool encodeCompact(const ev::Stream& stream, Bytes& out);

}  // namespace net
