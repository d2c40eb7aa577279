#pragma once
// The game's one door to the networking service, for the world being
// stepped: the room, its events, and objects made and removed for everyone.
// Game classes use these and the unit views, nothing else of the service.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "engine/event.h"
#include "engine/world.h"
#include "net/ids.h"
#include "net/room_events.h"

namespace net {
class NetView;
}

namespace connection {

bool localPeerIsMaster();
net::PeerNumber localPeer();
net::PeerNumber masterPeer();
// Whether the peer is one of the room's now.
bool peerInRoom(net::PeerNumber peer);
// The room's shared clock, in seconds: the same moment reads alike on every peer.
double sharedTime();
// Playing alone, with no room server.
bool isOffline();
bool isConnected();
void disconnect();
// The local player's name in the room.
std::string localNickname();

// Network events of this peer, raised at the start of a frame.
using NetEvents = net::RoomEvents;
NetEvents& netEvents();

// Makes an object from a template on every peer of the room; this peer owns it.
engine::SceneObject* netInstantiate(const std::string& templateName, glm::vec3 position, glm::quat rotation);
// Removes an object (by its view) on every peer.
void netDestroy(engine::SceneObject& object);
// Loads a scene on every peer of the room.
void netLoadScene(int buildIndex);
// The view with this number on this peer; null when none has it (any more).
net::NetView* findView(net::ViewId viewId);

}  // namespace connection

namespace connection {
// Peers that join a room load the scene its master loaded.
void setFollowMastersScene(bool sync);
// The room server the stored settings name (PrefsKeys::serverAddress, serverPort).
struct ServerSetting {
  std::string host;
  uint16_t port = 0;
};
ServerSetting storedServer(const engine::Prefs& prefs);
// Connects to the room server named by the stored settings.
void connectToStoredServer();
}  // namespace connection
