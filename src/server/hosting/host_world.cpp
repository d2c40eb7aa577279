#include "server/hosting/host_world.h"

#include "connection/network_manager.h"
#include "connection/room_door.h"
#include "content/scenes.h"
#include "net/network.h"
#include "services/platform_services.h"
#include "services/remote_config.h"

namespace server {

namespace {
constexpr double kFirstPlayersSeconds = 60;
}  // namespace

HostWorld::HostWorld(uint64_t seed, std::shared_ptr<HostLink> link, double emptySeconds)
    : world_(std::make_unique<engine::World>(seed)), emptySeconds_(emptySeconds) {
  engine::World& world = *world_;
  engine::World::Scope scope(world);
  world.drawIdentityFromSeed(true);
  world.label = "host";
  world.log().setCapacity(200);  // the game's own lines: kept briefly, never printed
  world.setPrefs(engine::Prefs());
  world.system<net::Network>().setTransportFactory(
      [link](const std::string&, uint16_t) { return std::make_unique<HostTransport>(link); });
  world.system<services::PlatformServices>().installRecorders();
  world.system<services::RemoteConfig>().answerInNextFrame = true;
  content::registerContent(world);
  world.loadSceneNow(content::kMenuScene);
  auto* manager = connection::NetworkManagerCustom::GetInstance();
  if (!manager) {
    finished_ = true;
    return;
  }
  // It watches and seats nobody for itself: every seat a bot, or a player's.
  manager->seatLocalPeer = false;
  connection::NetworkManagerCustom::StartMatch(connection::NetworkMode::Online, true);
}

HostWorld::~HostWorld() {
  engine::World::Scope scope(*world_);
  world_.reset();
}

void HostWorld::step(double frame) {
  if (finished_) return;
  world_->step(frame);
  engine::World::Scope scope(*world_);
  watchEmptiness();
}

void HostWorld::watchEmptiness() {
  net::RoomClient& room = connection::room();
  if (!room.inRoom()) {
    // Out of its room (closed, or dropped by the server): nothing more to host.
    if (wasInRoom_) finished_ = true;
    return;
  }
  wasInRoom_ = true;
  roomName_ = room.roomName();
  const double now = world_->time().timeExact();
  if (room.peerCount() > 1) {
    hadPlayers_ = true;
    emptySince_ = -1.0;
    return;
  }
  if (emptySince_ < 0) emptySince_ = now;
  // A room made for players who left before they came in waits a while longer for others.
  const double wait = hadPlayers_ ? emptySeconds_ : emptySeconds_ + kFirstPlayersSeconds;
  if (now - emptySince_ < wait) return;
  room.leaveRoom();
  finished_ = true;
}

}  // namespace server
