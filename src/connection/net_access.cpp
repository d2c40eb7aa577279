/*
 * Forwards plain function calls to the network service of the world being stepped. The service is
 * looked up on every call rather than cached, so each world reaches its own and a current world
 * must exist. Room questions go on to the service's client, while objects, scenes, views and
 * events go to the service itself.
 */
#include "connection/net_access.h"

#include "connection/room_door.h"

#include <limits>

#include "connection/keys.h"
#include "net/network.h"

namespace connection {

namespace {
net::Network& network() { return engine::World::currentOrDie().system<net::Network>(); }
}  // namespace

net::RoomClient& room() { return network().client(); }
bool localPeerIsMaster() { return room().isMaster(); }
net::PeerNumber localPeer() { return room().localPeer(); }
net::PeerNumber masterPeer() { return room().masterPeer(); }
bool peerInRoom(net::PeerNumber peer) {
  // A peer may have a record whose inRoom flag is false, so finding the record is not enough.
  const net::PeerState* p = room().peer(peer);
  return p && p->inRoom;
}
double sharedTime() { return room().sharedTime(); }
bool isOffline() { return room().isOffline(); }
bool isConnected() { return room().isConnected(); }
void disconnect() { room().disconnect(); }
std::string localNickname() { return room().nickname(); }

engine::SceneObject* netInstantiate(const std::string& templateName, glm::vec3 position, glm::quat rotation) {
  return network().instantiate(templateName, position, rotation);
}

void netDestroy(engine::SceneObject& object) { network().destroy(object); }
void netLoadScene(int buildIndex) { network().loadScene(buildIndex); }
net::NetView* findView(net::ViewId viewId) { return network().findView(viewId); }
void setFollowMastersScene(bool sync) { network().followMastersScene = sync; }
// A stored port out of range means the default one.
ServerSetting storedServer(const engine::Prefs& prefs) {
  std::string host = prefs.getString(PrefsKeys::serverAddress, kDefaultServerAddress);
  int port = prefs.getInt(PrefsKeys::serverPort, net::kDefaultServerPort);
  // The range is checked while the port is still an int: cast first, 70000 would wrap to 4464 and
  // pass as valid.
  if (port <= 0 || port > std::numeric_limits<uint16_t>::max()) port = net::kDefaultServerPort;
  return {host, static_cast<uint16_t>(port)};
}

void connectToStoredServer() {
  const ServerSetting server = storedServer(engine::World::currentOrDie().prefs());
  network().connect(server.host, server.port);
}

}  // namespace connection

namespace connection {
NetEvents& netEvents() { return network().events(); }
}  // namespace connection
