#include "bots/bot_override.h"

#include "connection/net_access.h"
#include "connection/network_manager.h"
#include "connection/player_extensions.h"
#include "connection/room_extensions.h"
#include "net/net_view.h"

namespace bots {

void BotOverride::KillBot(bool respawn) {
  auto* view = sceneObject().component<net::NetView>();
  int team = view ? connection::PlayerExtensions::GetTeam(*view) : AIID;
  connection::netDestroy(sceneObject());
  connection::RoomExtensions::AddSize(connection::room(), team, -1, true);
  if (!respawn) return;
  if (auto* manager = connection::NetworkManagerCustom::GetInstance()) manager->respawnAI(team);
}

}  // namespace bots
