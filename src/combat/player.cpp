// The unit's life: waking, starting and every frame, handing the work to its parts.
#include "combat/player.h"

#include <cmath>

#include "combat/unit_calls.h"
#include "connection/game_manager.h"
#include "connection/network_manager.h"
#include "connection/net_access.h"
#include "connection/unit_seat.h"
#include "engine/trace.h"
#include "net/net_view.h"
#include "physics/rigidbody.h"

namespace combat {

// Held upgrades stay names, as grants store and trace them; the world's catalogue spells the id.
bool Player::hasUpgrade(progression::UpgradeId id) const {
  const std::string_view name = progression::catalogue(world()).nameOf(id);
  for (auto& u : upgrades)
    if (u == name) return true;
  return false;
}

void Player::onWake() {
  savedMaxHP = maxHealth;
  connection::UnitSeat& seat = *sceneObject().component<connection::UnitSeat>();
  isAi = seat.isBot();
  seat.answerLifeWith([this] { return isAlive; });
  net::NetView& view = GetView();
  assembly.listen();
  view.setStream([this] { return netState.writeStream(); },
                 [this](const std::vector<net::Value>& payload) {
                   if (netState.readStream(payload)) motion.OnTurretRotation();
                 });
  sharedValues.listen();
  death.listen();
  death.hideOnceOwnerLeaves();
  death.dropIfMadeByADeposedMaster();
  watchdog.watch(view, !isAi);
  if (auto* manager = connection::NetworkManagerCustom::GetInstance()) {
    if (!isAi) manager->onHumanUnitArrived(team(), view.creator());
    if (isAi && manager->botArrivesTooLate(seat)) return;  // let go here: a human holds the seat
  }
  // A fresh unit starts with a fresh unit's values, whatever its seat held
  // before. The peer that makes it writes them (a human's own peer, the
  // master for a bot), and the master as the unit reaches it: the master of
  // that moment may be leaving, and its successor may have met the unit first.
  if (!connection::localPeerIsMaster() && !view.isMine()) return;
  netState.setHealth(maxHealth);
  netState.setShield(kStartShield);
}

void Player::onDestroyed() {
  sharedValues.stop();
  watchdog.stop();
}

void Player::onStart() {
  display.writeLabel();
  motion.rb = engine::Ref<physics::Rigidbody>(sceneObject().component<physics::Rigidbody>());
  traceArrival();
  if (GetView().isMine()) {
    if (!isAi) startAsOwner();
    assembly.announce();
  }
  display.OnHealthChange();
  display.OnShieldChange();
}

// Looking the team up also records the display name in the seat's record.
void Player::traceArrival() {
  int t = team();
  engine::trace(world(), "seat", {{"team", t}, {"bot", isAi}, {"name", netState.name()}, {"view", GetView().viewId()}});
  glm::vec3 p = transform().position();
  auto mm = [](float v) { return std::round(v * 1000.0f) / 1000.0f; };
  engine::trace(world(), "unit", {{"team", t}, {"view", GetView().viewId()}, {"pos", {mm(p.x), mm(p.y), mm(p.z)}}});
}

void Player::startAsOwner() {
  if (auto* gm = connection::GameManager::GetInstance()) gm->localPlayer = engine::Ref<Player>(this);
  display.hideOwnLabel();
  localUnitStarted(world()).raise(*this);
}

void Player::CmdPlayerDead() {
  net::send(GetView(), net::CallTarget::AllViaServer, unit_calls::kRpcPlayerDead, int16_t{0}, int16_t{-1}, int32_t{0},
            int32_t{0}, true);
}

void Player::onFrame() {
  float dt = world().time().delta();
  motion.matchBodyToOwner();
  motion.recoverSpeed(dt);
  watchdog.step(dt);
}

}  // namespace combat
