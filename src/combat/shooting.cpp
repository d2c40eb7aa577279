// The owner's side of a shot: whether it is due, which kind it is, the charge
// counters, bursts and the upgrades that act on shooting.
#include "combat/shooting.h"

#include <algorithm>

#include "combat/combat_calls.h"
#include "combat/damage.h"
#include "combat/player.h"
#include "combat/shot_wire.h"
#include "connection/player_extensions.h"
#include "net/net_view.h"

namespace combat {

using connection::PlayerExtensions;
using progression::UpgradeId;

Player& Shooting::unit() const {
  if (!unit_) unit_ = engine::Ref<Player>(sceneObject().component<Player>());
  return *unit_;
}

bool Shooting::isLocalHuman() const { return !unit().isAi && unit().GetView().isMine(); }

void Shooting::Shoot() {
  applyShootingSpeed();
  Player& p = unit();
  if (!(world().time().time() > p.nextFire)) return;
  // A burst in progress goes on; otherwise a ready row may start one.
  bool burst = currentAmmo > 0 || chooseShot();
  if (burst)
    burstStep();
  else
    for (int& counter : UpgradeShotTurn.upgradeShotTurn) ++counter;  // only normal shots charge
  applyShotUpgrades();
  p.nextFire = world().time().time() + p.fireRate;
  sendShot();
  if (isLocalHuman()) showCounters();
}

// Every call slows the unit, also between shots; the unit's own frame step speeds it up again.
void Shooting::applyShootingSpeed() {
  Player& p = unit();
  float speed = kShootingSpeed;
  if (p.hasUpgrade(UpgradeId::Focus)) {
    bool shielded = PlayerExtensions::GetShield(p.GetView()) >= 1;
    if (shielded) speed = kFocusedShootingSpeed;
    if (isLocalHuman()) p.events.upgradeShown.raise({UpgradeId::Focus, shielded ? 1.0f : 0.0f});
  }
  p.motion.moveSpeed = speed;
}

// The next barrel, the fire rate, and the first held row that is ready;
// true when a row fired.
bool Shooting::chooseShot() {
  Player& p = unit();
  p.shotPosTurn = p.shotPosTurn + 1 < 2 ? p.shotPosTurn + 1 : 0;  // a special kind gives way to barrel 0
  p.fireRate = p.hasUpgrade(UpgradeId::Troll) || p.hasUpgrade(UpgradeId::Overloaded) ? kQuickFireRate : kFireRate;
  auto& counters = UpgradeShotTurn.upgradeShotTurn;
  for (int row = 0; row < kFiringRows; ++row) {
    const CounterRow& r = kCounterTable[static_cast<size_t>(row)];
    if (counters[static_cast<size_t>(row)] < r.threshold || !p.hasUpgrade(r.id)) continue;
    if (row == kFrenzyRow)
      p.fireRate = kFrenzyFireRate;  // normal shots from the barrel just chosen
    else
      p.shotPosTurn = r.kind;
    counters[static_cast<size_t>(row)] = 0;
    currentAmmo = r.shots;
    return true;
  }
  return false;
}

// One shot of a burst; normal shots in a burst ("Frenzy") keep alternating barrels.
void Shooting::burstStep() {
  Player& p = unit();
  --currentAmmo;
  if (currentAmmo >= 1 && p.shotPosTurn <= kBarrel1Shot) p.shotPosTurn = p.shotPosTurn + 1 < 2 ? p.shotPosTurn + 1 : 0;
}

// "Shield", "Self Repair" and "Master Reset" act on every shot once charged,
// and wait, still charging, while their condition does not hold.
void Shooting::applyShotUpgrades() {
  Player& p = unit();
  net::NetView& view = p.GetView();
  auto& counters = UpgradeShotTurn.upgradeShotTurn;
  auto ready = [&](int row) {
    const CounterRow& r = kCounterTable[static_cast<size_t>(row)];
    return p.hasUpgrade(r.id) && counters[static_cast<size_t>(row)] >= r.threshold;
  };
  if (ready(kShieldRow) && PlayerExtensions::GetShield(view) <= kShieldRaiseLimit) {
    PlayerExtensions::SetShield(view, kRaisedShield);
    traceHeal(p, UpgradeId::Shield);
    counters[kShieldRow] = 0;
  }
  if (ready(kSelfRepairRow)) {
    int health = PlayerExtensions::GetHealth(view);
    if (health < p.savedMaxHP) {
      PlayerExtensions::SetHealth(view, std::clamp(health + kRepairAmount, 0, p.savedMaxHP));
      traceHeal(p, UpgradeId::SelfRepair);
      counters[kSelfRepairRow] = 0;
    }
  }
  if (ready(kMasterResetRow)) {
    counters.fill(kMasterResetCharge);
    counters[kMasterResetRow] = 0;
  }
}

void Shooting::sendShot() {
  Player& p = unit();
  int muzzle = muzzleOf(p.shotPosTurn);
  glm::vec3 at = muzzlePosition(muzzle);
  std::vector<int16_t> position{shot_wire::coordinate(at.x), shot_wire::coordinate(at.z)};
  net::send(p.GetView(), combat_calls::kCmdShoot, std::move(position), shot_wire::angle(p.netState.turretRotation, muzzle),
            int32_t{p.shotPosTurn});
}

void Shooting::showCounters() {
  Player& p = unit();
  for (int i = 0; i < kCounterRows; ++i)
    p.events.upgradeShown.raise(
        {kCounterTable[static_cast<size_t>(i)].id, static_cast<float>(UpgradeShotTurn.upgradeShotTurn[static_cast<size_t>(i)])});
}

void Shooting::ShootBegin() {
  Player& p = unit();
  net::NetView& view = p.GetView();
  if (!p.hasUpgrade(UpgradeId::Defense)) return;
  if (PlayerExtensions::GetShield(view) == 0 && PlayerExtensions::GetHealth(view) == p.savedMaxHP) {
    PlayerExtensions::SetShield(view, 1);
    traceHeal(p, UpgradeId::Defense);
  }
}

}  // namespace combat
