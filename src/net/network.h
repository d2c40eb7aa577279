#pragma once
// The world's network client: one room client per peer, and the objects and
// views of the room in this world. It follows the room client's events like
// any other subscriber (first, as it is made first): objects made and removed,
// calls and streams handed to their views, the room's scene followed. Game
// code reaches it through world.system<Network>().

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

class Network : public engine::WorldSystem {
 public:
  // Makes the transport to a server; ENet unless a run says otherwise (loopback).
  using TransportFactory = std::function<std::unique_ptr<ClientTransport>(const std::string& host, uint16_t port)>;
  static constexpr double kSendInterval = 0.1;  // ten state updates per second

  explicit Network(engine::World& world);
  ~Network() override;

  RoomClient& client() { return client_; }
  // The room's events: the room client's own, not raised again here.
  RoomEvents& events() { return client_.events(); }
  void setTransportFactory(TransportFactory factory) { factory_ = std::move(factory); }
  // Peers that join a room load the scene its master loaded.
  bool followMastersScene = false;

  // Connects to the room server at host:port.
  void connect(const std::string& host, uint16_t port);
  // Makes the object on every peer of the room; this peer owns it. Null on failure.
  engine::SceneObject* instantiate(const std::string& templateName, glm::vec3 position, glm::quat rotation,
                                  uint8_t group = 0, const std::vector<Value>& data = {});
  // Removes the object on every peer (only its owner or the master may; for
  // anyone else nothing happens, here either).
  void destroy(engine::SceneObject& object);
  // Loads the scene here and on every peer of the room (master only).
  void loadScene(int buildIndex);

  // ---- used by views ----
  void registerView(NetView& view);
  void unregisterView(NetView& view);
  NetView* findView(ViewId viewId) const;

  // WorldSystem
  void beforeFrame() override;
  void afterFrame() override;

 private:
  void subscribeToRoom();
  void onRoomJoined();
  void onCall(const ev::Call& call);
  void onInstantiated(const ev::Instantiated& inst);
  void onRefused(size_t operation, Refusal reason, const std::string& detail);
  void onDestroyed(const ev::Destroyed& destroyed);
  void onStream(const ev::Stream& stream);
  void onDisconnected(const std::string& reason);

  engine::SceneObject* makeObject(const std::string& templateName, glm::vec3 position, glm::quat rotation,
                                 const std::vector<int32_t>& viewIds, const std::vector<Value>& data);
  void followScene(int32_t sceneIndex);
  void sendStreams();

  engine::World& world_;
  RoomClient client_;
  std::vector<engine::Subscription> roomSubscriptions_;  // after client_, so they go first
  TransportFactory factory_;
  std::map<int32_t, engine::Ref<NetView>> views_;
  engine::Subscription sceneLoadedSub_;
  int pendingScene_ = -1;
  double nextSend_ = 0;
};

}  // namespace net
