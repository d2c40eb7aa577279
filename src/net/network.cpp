#include "net/network.h"

#include <cstdlib>

#include "net/enet_client.h"
#include "net/net_view.h"

namespace net {

Network::Network(engine::World& world) : world_(world), client_(&world.log()) {
  subscribeToRoom();
  factory_ = [](const std::string& host, uint16_t port) -> std::unique_ptr<ClientTransport> {
    return std::make_unique<EnetClientTransport>(host, port);
  };
  // What arrived while the scene loaded waits for it, so objects are made in the new scene.
  sceneLoadedSub_ = world.sceneLoaded().subscribe([this](int index) {
    if (index != pendingScene_) return;
    pendingScene_ = -1;
    client_.setDispatchPaused(false);
  });
}

Network::~Network() = default;

void Network::subscribeToRoom() {
  RoomEvents& events = client_.events();
  auto& subs = roomSubscriptions_;
  subs.push_back(events.roomJoined.subscribe([this] { onRoomJoined(); }));
  subs.push_back(events.call.subscribe([this](const ev::Call& c) { onCall(c); }));
  subs.push_back(events.instantiated.subscribe([this](const ev::Instantiated& i) { onInstantiated(i); }));
  subs.push_back(events.destroyed.subscribe([this](const ev::Destroyed& d) { onDestroyed(d); }));
  subs.push_back(events.refused.subscribe([this](size_t op, Refusal reason, const std::string& detail) {
    onRefused(op, reason, detail);
  }));
  subs.push_back(events.stream.subscribe([this](const ev::Stream& s) { onStream(s); }));
  subs.push_back(events.sceneLoaded.subscribe([this](int32_t scene) {
    if (followMastersScene) followScene(scene);
  }));
  subs.push_back(events.disconnected.subscribe([this](const std::string& reason) { onDisconnected(reason); }));
}

void Network::connect(const std::string& host, uint16_t port) {
  world_.log().info("network: connecting to " + host + ":" + std::to_string(port));
  client_.connect(factory_(host, port));
}

engine::SceneObject* Network::instantiate(const std::string& templateName, glm::vec3 position, glm::quat rotation,
                                         uint8_t group, const std::vector<Value>& data) {
  if (!world_.hasTemplate(templateName)) {
    world_.log().error("network: no template named " + templateName);
    return nullptr;
  }
  std::vector<int32_t> ids = client_.instantiate(templateName, position, rotation, group, data, 1);
  if (ids.empty()) return nullptr;
  return makeObject(templateName, position, rotation, ids, data);
}

// The view gets its id before anything on the object wakes, so a unit that
// wakes can already ask who owns it.
engine::SceneObject* Network::makeObject(const std::string& templateName, glm::vec3 position, glm::quat rotation,
                                        const std::vector<int32_t>& viewIds, const std::vector<Value>& data) {
  engine::World::BuildScope build(world_);
  engine::SceneObject* object = world_.instantiate(templateName, position, rotation);
  if (!object || viewIds.empty()) return object;
  NetView* view = object->component<NetView>();
  if (!view) view = &object->addComponent<NetView>();
  view->assignId(viewIds.front());
  view->setInstantiationData(data);
  return object;
}

void Network::destroy(engine::SceneObject& object) {
  NetView* view = object.component<NetView>();
  // Removing here what stays everywhere else would split the room's picture.
  if (view && view->viewId() != 0 && client_.inRoom() && !client_.destroy(view->viewId())) {
    world_.log().warning("network: " + object.name() + " was not destroyed: only its owner or the master may");
    return;
  }
  world_.destroy(object);
}

void Network::loadScene(int buildIndex) {
  if (!client_.loadScene(buildIndex)) return;
  followScene(buildIndex);
}

void Network::followScene(int32_t sceneIndex) {
  if (sceneIndex == pendingScene_) return;
  if (pendingScene_ < 0 && sceneIndex == world_.activeSceneIndex()) return;
  pendingScene_ = sceneIndex;
  client_.setDispatchPaused(true);
  world_.loadScene(sceneIndex);
}

void Network::registerView(NetView& view) {
  if (isSceneViewId(view.viewId())) client_.registerSceneView(view.viewId());
  views_[view.viewId()] = engine::Ref<NetView>(view);
}

void Network::unregisterView(NetView& view) {
  auto it = views_.find(view.viewId());
  if (it != views_.end() && it->second.raw() == &view) views_.erase(it);
}

NetView* Network::findView(ViewId viewId) const {
  auto it = views_.find(viewId);
  return it == views_.end() ? nullptr : it->second.get();
}

void Network::beforeFrame() {
  client_.update(world_.time().realSeconds());
  float dt = world_.time().delta();
  for (auto& [id, ref] : views_)
    if (NetView* v = ref.get(); v && v->syncTransform && !v->isMine()) v->smooth(dt);
}

void Network::afterFrame() {
  // A scene load happens before this hook; one that did not happen (an
  // unknown scene, or another load asked for later) must not hold the room's
  // messages for ever.
  if (pendingScene_ >= 0 && world_.activeSceneIndex() != pendingScene_) {
    world_.log().warning("network: scene " + std::to_string(pendingScene_) + " did not load; delivery resumes");
    pendingScene_ = -1;
    client_.setDispatchPaused(false);
  }
  double now = world_.time().realSeconds();
  if (now < nextSend_) return;
  nextSend_ = now + kSendInterval;
  sendStreams();
}

void Network::sendStreams() {
  // The server sends a stream to every peer but its sender, so one alone in
  // its room (offline, always) has nobody to send to.
  if (!client_.inRoom() || client_.peerCount() < 2) return;
  std::vector<NetView*> mine;
  for (auto& [id, ref] : views_)
    if (NetView* v = ref.get(); v && v->streams() && v->isMine() && v->isLive()) mine.push_back(v);
  for (NetView* v : mine) client_.sendStream(v->viewId(), v->writeState());
}

// ---- what the room client reports ----

// Before the game hears of the join, so that it already finds the room's scene loading.
void Network::onRoomJoined() {
  if (followMastersScene && client_.sceneIndex() >= 0) followScene(client_.sceneIndex());
}

void Network::onCall(const ev::Call& call) {
  NetView* view = findView(call.viewId);
  if (!view) {
    world_.log().info("network: call " + call.method + " for unknown view " + std::to_string(call.viewId));
    return;
  }
  view->deliverCall(call);
}

void Network::onInstantiated(const ev::Instantiated& inst) {
  makeObject(inst.templateName, inst.position, inst.rotation, inst.viewIds, inst.data);
}

void Network::onDestroyed(const ev::Destroyed& destroyed) {
  if (NetView* view = findView(destroyed.viewId)) world_.destroy(view->sceneObject());
}

// An object the server would not take from this peer exists nowhere else:
// it goes here too. The refusal names its first view.
void Network::onRefused(size_t operation, Refusal reason, const std::string& detail) {
  if (operation != kOperationIndex<op::Instantiate> || reason != Refusal::ObjectCap) return;
  const int32_t viewId = static_cast<int32_t>(std::strtol(detail.c_str(), nullptr, 10));
  if (NetView* view = findView(viewId)) world_.destroy(view->sceneObject());
}

void Network::onStream(const ev::Stream& stream) {
  if (NetView* view = findView(stream.viewId)) view->readState(stream.payload);
}

void Network::onDisconnected(const std::string& reason) {
  world_.log().info("network: disconnected (" + reason + ")");
}

}  // namespace net
