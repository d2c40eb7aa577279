#pragma once
// The world's network client: one room client per peer, the objects and
// views it made, and the network events of the peer raised at the start of
// each frame. Game code reaches it through world.system<Network>().

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/event.h"
#include "engine/world.h"
#include "net/room_client.h"
#include "net/transport.h"

namespace net {

class NetView;

constexpr uint16_t kDefaultServerPort = 27015;

class Network : public engine::WorldSystem, public RoomListener {
 public:
  // Makes the transport to a server; ENet unless a run says otherwise (loopback).
  using TransportFactory = std::function<std::unique_ptr<ClientTransport>(const std::string& host, uint16_t port)>;
  static constexpr double kSendInterval = 0.1;  // ten state updates per second

  explicit Network(engine::World& world);
  ~Network() override;

  RoomClient& client() { return client_; }
  void setTransportFactory(TransportFactory factory) { factory_ = std::move(factory); }
  // Peers that join a room load the scene its master loaded.
  bool automaticallySyncScene = false;

  // Connects to the server named by the stored settings "VRK_serverAddress" and "VRK_serverPort".
  void connectUsingSettings();
  // Makes the object on every peer of the room; this peer owns it. Null on failure.
  engine::SceneObject* instantiate(const std::string& templateName, glm::vec3 position, glm::quat rotation,
                                  uint8_t group = 0, const std::vector<Value>& data = {});
  // Removes the object on every peer (only its owner or the master may; for
  // anyone else nothing happens, here either).
  void destroy(engine::SceneObject& object);
  // Loads the scene here and on every peer of the room (master only).
  void loadScene(int buildIndex);

  // Events, in the order the service reports them.
  engine::Event<> connected, lobbyJoined, joinRandomFailed, createRoomFailed, roomCreated, roomJoined;
  engine::Event<PeerNumber> peerEntered, peerLeft, masterChanged;
  engine::Event<const Properties&> roomPropertiesChanged;
  engine::Event<PeerNumber, const Properties&> peerPropertiesChanged;
  engine::Event<const std::string&> disconnected;
  // The server refused this peer's claim of the master role (the master is still heard from).
  engine::Event<> masterClaimRefused;

  // ---- used by views ----
  void registerView(NetView& view);
  void unregisterView(NetView& view);
  NetView* findView(int32_t viewId) const;

  // WorldSystem
  void beforeFrame() override;
  void afterFrame() override;

 private:
  // RoomListener
  void onConnected() override;
  void onLobbyJoined() override;
  void onJoinRandomFailed(Refusal, const std::string&) override;
  void onCreateRoomFailed(Refusal, const std::string&) override;
  void onRoomCreated() override;
  void onRoomJoined() override;
  void onPeerEntered(const PeerState& peer) override;
  void onPeerLeft(const PeerState& peer) override;
  void onMasterChanged(PeerNumber master) override;
  void onRoomPropertiesChanged(const Properties& changes, PeerNumber sender) override;
  void onPeerPropertiesChanged(PeerNumber peer, const Properties& changes, PeerNumber sender) override;
  void onCall(const IncomingCall& call) override;
  void onInstantiate(const Instantiation& inst) override;
  void onDestroyed(int32_t objectViewId, PeerNumber sender) override;
  void onStream(const IncomingStream& stream) override;
  void onSceneLoad(int32_t sceneIndex) override;
  void onRefused(size_t operation, Refusal reason, const std::string& detail) override;
  void onDisconnected(const std::string& reason) override;

  engine::SceneObject* makeObject(const std::string& templateName, glm::vec3 position, glm::quat rotation,
                                 const std::vector<int32_t>& viewIds, const std::vector<Value>& data);
  void followScene(int32_t sceneIndex);
  void sendStreams();

  engine::World& world_;
  RoomClient client_;
  TransportFactory factory_;
  std::map<int32_t, engine::Ref<NetView>> views_;
  engine::Subscription sceneLoadedSub_;
  int pendingScene_ = -1;
  double nextSend_ = 0;
};

}  // namespace net
