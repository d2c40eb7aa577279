#pragma once
// The client side of the room protocol: one connection to a room server and
// the local copy of the room it is in: peers, master, room and peer
// properties, views and their owners, the shared clock. Offline, the server
// is one of its own in this process (see offline_transport.h); nothing else
// differs.
//
// Everything the server tells is applied to the local copy first and then
// reported through events(), from inside update() (the start of a frame).
// What the local peer does itself is applied at once:
//  - a property write changes the local copy at once; its event comes when
//    the server relays the write (to every peer, the writer included);
//    a conditional write changes nothing until it is relayed;
//  - until the server has answered a write of the local peer, no relayed
//    value of the keys it wrote (the writer's own older write, or another's
//    that the server took in before it) replaces the newer local one, and a
//    relayed array is read with the local peer's unanswered element changes
//    on top (see unanswered_writes.h);
//  - a call to All / AllBuffered runs at once on the sender, after it is sent;
//  - offline, the server answers within the call that asked, so every
//    report comes at once.
// A disconnect (asked for or not) and leaving a room are reported at the next
// update(), so the code that asked for them has finished first.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/clock_sync.h"
#include "net/protocol.h"
#include "net/room_events.h"
#include "net/unanswered_writes.h"
#include "net/transport.h"

namespace engine {
class Log;
}

namespace net {

struct PeerState {
  PeerNumber number = 0;
  std::string nickname;
  Properties props;
  bool inRoom = true;  // false once it left; its last state stays readable
};

struct ViewState {
  PeerNumber creator = 0;    // 0 for scene views
  PeerNumber owner = 0;      // 0: nobody, so the master acts for it
  int32_t objectViewId = 0;  // the first view of its object; 0 for scene views
  bool byMaster = true;      // made by the master of the moment, as the server saw it
};

class RoomClient {
 public:
  enum class State { Disconnected, Connecting, Connected, Joining, InRoom };
  // How often one random join, create or join may be sent on to another shard.
  static constexpr int kMaxMoves = 3;

  explicit RoomClient(engine::Log* log = nullptr);
  ~RoomClient();
  RoomClient(const RoomClient&) = delete;
  RoomClient& operator=(const RoomClient&) = delete;

  RoomEvents& events() { return events_; }

  // ---- connection ----
  // Connects through `transport`; `connected` follows once the server greets us.
  void connect(std::unique_ptr<ClientTransport> transport);
  // Connects to a room server of its own in this process: reports connected
  // at once, and a random join makes the room, with the local peer as master.
  void startOffline();
  // Reported as the reason of a disconnect that this peer asked for.
  static constexpr const char* kAskedToDisconnect = "disconnected";
  void disconnect();
  // Polls the transport, applies what arrived and reports it; `now` is the
  // local clock in seconds (the same clock on every call).
  void update(double now);
  // While paused, what arrives is held (in order) and applied once resumed;
  // a scene load sets this so that objects are not made in the old scene.
  void setDispatchPaused(bool paused);
  bool dispatchPaused() const { return paused_; }

  State state() const { return state_; }
  bool isConnected() const { return state_ != State::Disconnected && state_ != State::Connecting; }
  bool inRoom() const { return state_ == State::InRoom; }
  bool isOffline() const { return offline_; }

  // ---- matchmaking ----
  void setNickname(const std::string& nickname);
  const std::string& nickname() const { return nickname_; }
  bool joinLobby();
  // A room named in `passBy` is never chosen (a room where this peer found no place).
  bool joinRandomRoom(const std::vector<std::string>& passBy = {});
  // Joins an open room or makes one, as one request the server answers: two
  // peers asking at once meet. roomCreated comes first when it made the room;
  // a refusal comes as createRoomFailed.
  bool joinOrCreateRoom(const RoomOptions& options, const std::vector<std::string>& passBy = {},
                        const Properties& roomProps = {});
  bool createRoom(const std::string& name, const RoomOptions& options, const Properties& roomProps = {});
  bool joinRoom(const std::string& name);
  bool leaveRoom();

  // ---- the room ----
  const std::string& roomName() const { return roomName_; }
  const RoomOptions& roomOptions() const { return options_; }
  PeerNumber localPeer() const { return localPeer_; }
  PeerNumber masterPeer() const { return master_; }
  bool isMaster() const { return inRoom() && localPeer_ != 0 && localPeer_ == master_; }
  // The master, or the peer that held the role until less than
  // kPreviousMasterGraceSeconds ago: what it sent before it heard of the change.
  bool isRecentMaster(PeerNumber peer) const;
  // Peers in the room, by number.
  std::vector<const PeerState*> peers() const;
  size_t peerCount() const;
  // A peer in the room, or one that was in it (inRoom false); null if never seen.
  const PeerState* peer(PeerNumber number) const;
  const Properties& roomProperties() const { return roomProps_; }
  // The local peer's properties (also before joining: they go along with the join).
  const Properties& localProperties() const;
  int32_t sceneIndex() const { return sceneIndex_; }

  // A nil value removes a key. With `expected`, the server applies the write only
  // if every expected key still holds that value (nil: is absent); the local copy
  // then changes when the write is relayed, and a conflict comes as `refused`.
  bool setRoomProperties(const Properties& changes, const Properties& expected = {});
  // Another peer's properties may be written only by the master.
  bool setPeerProperties(PeerNumber peer, const Properties& changes, const Properties& expected = {});
  // Changes one element of an int array room value: at once in the local
  // copy, and where the server holds the array, so that no other peer's
  // change made at the same moment is lost. False when the key holds no int
  // array or the index is past its end.
  bool changeArrayElement(const std::string& key, size_t index, ElementChange how, int32_t value);
  bool setMaster(PeerNumber peer);
  // Sets the room's scene: every peer in the room and every later joiner loads it.
  bool loadScene(int32_t sceneIndex);

  // ---- views and objects ----
  // Views with fixed ids (1 .. kViewsPerPeer - 1) placed in the scene; they belong to the room.
  void registerSceneView(int32_t viewId);
  const ViewState* view(int32_t viewId) const;
  PeerNumber viewOwner(int32_t viewId) const;
  PeerNumber viewCreator(int32_t viewId) const;
  // Whether the view's object was made by the master of that moment (scene views: yes).
  bool viewMadeByMaster(int32_t viewId) const;
  // Whether the local peer acts for the view: its owner, or the master for a view without one.
  bool isMine(int32_t viewId) const;
  // Sends the instantiation and records the views; returns their ids (empty on
  // failure). The caller makes the object itself, at once.
  std::vector<int32_t> instantiate(const std::string& templateName, glm::vec3 position, glm::quat rotation,
                                   uint8_t group, const std::vector<Value>& data, size_t viewCount = 1);
  // Destroys the object that carries `viewId` for everyone; the caller removes it locally.
  bool destroy(int32_t viewId);
  bool transferOwnership(int32_t viewId, PeerNumber owner);
  bool call(int32_t viewId, const std::string& method, CallTarget target, std::vector<Value> args = {},
            PeerNumber targetPeer = 0);
  bool removeBufferedCalls(int32_t viewId);
  // Sends the view's state on the unreliable channel, stamped with the shared clock.
  bool sendStream(int32_t viewId, std::vector<Value> payload);

  // Seconds since anything that `peer` sent reached this client (a call, a
  // write, a stream, an object): a peer whose pings are late but that still
  // speaks is slow, not silent. 0 for the local peer; infinite if never heard.
  double silenceOf(PeerNumber peer) const;

  // ---- shared clock ----
  // Seconds on the room's clock, the same on every peer of the room.
  double sharedTime() const;
  bool clockSynced() const { return clock_.synced(); }
  double roundTrip() const { return clock_.roundTrip(); }

 private:
  struct Deferred {
    enum class Kind { Disconnected, RoomLeft };
    Kind kind;
    std::string reason;
  };

  bool send(const Operation& op, Channel channel = Channel::Reliable);
  bool startMatchmaking(Operation op);
  // Null when there is no connection or a value is over its cap (with a log line).
  Packet encodeForSending(const Operation& op) const;
  // Sends; a server in this process has answered, and been heard, when it returns.
  void transmit(Packet packet, Channel channel = Channel::Reliable);
  bool writeProperties(Properties& copy, PeerNumber peer, const Properties& changes, const Properties& expected,
                       const Operation& op);
  void settleWrite(UnansweredWrites::Kind kind);
  // The relayed changes that the local copy takes, as they now read there.
  Properties takeRelayed(Properties& copy, PeerNumber peer, const Properties& changes);
  bool canAct(const char* what) const;
  void warn(const std::string& text) const;
  void resetRoom();
  void dropConnection(const std::string& reason);
  void start(std::unique_ptr<ClientTransport> transport, bool offline);
  int32_t allocateViewId() const;

  // Takes in everything the transport has for us, in order.
  void receive();
  void handlePacket(const Packet& packet);
  void apply(const Event& event);
  // One overload per event, in room_client_events.cpp.
  void on(const ev::Welcome& e);
  void on(const ev::LobbyJoined& e);
  void on(const ev::Refused& e);
  void on(const ev::RoomCreated& e);
  void on(const ev::Joined& e);
  void on(const ev::PeerEntered& e);
  void on(const ev::PeerLeft& e);
  void on(const ev::RoomPropsChanged& e);
  void on(const ev::PeerPropsChanged& e);
  void on(const ev::MasterChanged& e);
  void on(const ev::Call& e);
  void on(const ev::Instantiated& e);
  void on(const ev::Destroyed& e);
  void on(const ev::OwnershipChanged& e);
  void on(const ev::Stream& e);
  void on(const ev::SceneLoaded& e);
  void on(const ev::PeerRenamed& e);
  void on(const ev::Pong& e);
  void on(const ev::Kicked& e);
  void changeMaster(PeerNumber master);
  void on(const ev::Dropped& e);
  void on(const ev::Moved& e);

  engine::Log* log_;
  RoomEvents events_;

  std::unique_ptr<ClientTransport> transport_;
  State state_ = State::Disconnected;
  bool offline_ = false;  // the server is our own, in this process
  bool paused_ = false;
  std::vector<Packet> held_;
  std::vector<Deferred> deferred_;
  std::string kickReason_;
  bool createdPending_ = false;  // the server made our room; its join follows
  // A random join, create or join by name in flight; sent again after a move.
  std::optional<Operation> matchmaking_;
  bool moving_ = false;  // reconnecting to the shard that serves our room
  int moves_ = 0;
  double now_ = 0.0;
  double helloSentAt_ = 0.0;
  ClockSync clock_;

  std::string nickname_;
  Properties ownProps_;  // the local peer's properties while not in a room
  std::string roomName_;
  RoomOptions options_;
  PeerNumber localPeer_ = 0;
  PeerNumber master_ = 0;
  PeerNumber previousMaster_ = 0;
  double masterChangedAt_ = 0.0;
  double epoch_ = 0.0;
  int32_t sceneIndex_ = -1;
  std::map<PeerNumber, PeerState> peers_;  // present and departed
  Properties roomProps_;
  UnansweredWrites unanswered_;
  std::map<int32_t, ViewState> views_;
  std::map<PeerNumber, double> heardAt_;  // local time each peer was last heard from
};

}  // namespace net
