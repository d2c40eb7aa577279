/*
 * Answers questions about a unit by handing its network view to the connection helpers, and
 * converts the turret heading to and from a stream payload.
 */
#include "combat/unit_net_state.h"

#include "connection/net_access.h"
#include "connection/player_extensions.h"
#include "connection/room_extensions.h"
#include "net/net_view.h"

namespace combat {

using connection::PlayerExtensions;

net::NetView& UnitNetState::view() const {
  if (!view_) view_ = engine::Ref<net::NetView>(unit_.sceneObject().component<net::NetView>());
  return *view_;
}

int UnitNetState::team() const { return PlayerExtensions::GetTeam(view()); }

int UnitNetState::level() const {
  // Both the array and the team come from shared state, so each is checked before indexing: with
  // twelve scores, team 12 or -1 gives 0.
  auto score = connection::RoomExtensions::GetScore();
  int t = team();
  return score && t >= 0 && t < static_cast<int>(score->size()) ? (*score)[static_cast<size_t>(t)] : 0;
}

std::string UnitNetState::name() const { return PlayerExtensions::GetName(view()); }
int UnitNetState::health() const { return PlayerExtensions::GetHealth(view()); }
int UnitNetState::shield() const { return PlayerExtensions::GetShield(view()); }
void UnitNetState::setHealth(int value) const { PlayerExtensions::SetHealth(view(), value); }
void UnitNetState::setShield(int value) const { PlayerExtensions::SetShield(view(), value); }

std::vector<net::Value> UnitNetState::writeStream() const { return {net::Value::i16(turretRotation)}; }

bool UnitNetState::readStream(const std::vector<net::Value>& payload) {
  // Returns before touching the heading, so an empty update leaves the last one in place; values
  // after the first are ignored.
  if (payload.empty()) return false;
  turretRotation = static_cast<int16_t>(payload[0].toInt());
  return true;
}

}  // namespace combat
