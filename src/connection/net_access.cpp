#include "connection/net_access.h"

#include "net/network.h"

namespace connection {

namespace {
net::Network& network() { return engine::World::currentOrDie().system<net::Network>(); }
}  // namespace

net::RoomClient& room() { return network().client(); }
bool isMasterClient() { return room().isMaster(); }
net::PeerNumber localPeer() { return room().localPeer(); }

engine::SceneObject* netInstantiate(const std::string& templateName, glm::vec3 position, glm::quat rotation) {
  return network().instantiate(templateName, position, rotation);
}

void netDestroy(engine::SceneObject& object) { network().destroy(object); }
void netLoadScene(int buildIndex) { network().loadScene(buildIndex); }
void setAutomaticallySyncScene(bool sync) { network().automaticallySyncScene = sync; }
void connectUsingSettings() { network().connectUsingSettings(); }

}  // namespace connection

namespace connection {
NetEvents& netEvents() { return network().events(); }
}  // namespace connection
