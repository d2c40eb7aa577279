#include "combat/damage.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "combat/bullet.h"
#include "combat/player.h"
#include "combat/unit_calls.h"
#include "connection/net_access.h"
#include "connection/player_extensions.h"
#include "engine/trace.h"
#include "net/net_view.h"

namespace combat {

using connection::PlayerExtensions;
using progression::UpgradeId;

namespace {
constexpr int kNoShooter = -1;

// The unit that fired the projectile, or null when it no longer exists.
Player* shooterOf(const Bullet& bullet) { return bullet.owner ? bullet.owner->component<Player>() : nullptr; }

void traceHit(Player& unit, const Bullet& bullet, int health, int shield, int healthAfter, int shieldAfter) {
  Player* shooter = shooterOf(bullet);
  engine::trace(unit.world(), "hit",
                {{"team", unit.team()},
                 {"by", shooter ? shooter->team() : kNoShooter},
                 {"damage", bullet.damage},
                 {"was", {health, shield}},
                 {"health", healthAfter},
                 {"shield", shieldAfter},
                 {"view", unit.GetView().viewId()}});
}

}  // namespace

void traceHeal(Player& unit, progression::UpgradeId upgrade) {
  const net::NetView& view = unit.GetView();
  engine::trace(unit.world(), "heal",
                {{"team", unit.team()},
                 {"view", view.viewId()},
                 {"upgrade", std::string(progression::nameOf(upgrade))},
                 {"health", PlayerExtensions::GetHealth(view)},
                 {"shield", PlayerExtensions::GetShield(view)}});
}

namespace {
// "Timed Contract" and "Ogre" turn every hit into one point, and the
// contract bills a hundred more from its 101st hit on.
int healthAfterHit(Player& unit, const Bullet& bullet, int health) {
  bool contract = unit.hasUpgrade(UpgradeId::TimedContract);
  if (!contract && !unit.hasUpgrade(UpgradeId::Ogre)) return health - bullet.damage;
  if (contract) {
    ++unit.timedContractHitCount;
    unit.events.upgradeShown.raise({UpgradeId::TimedContract, static_cast<float>(unit.timedContractHitCount)});
    if (unit.timedContractHitCount > kTimedContractCharge) health -= kTimedContractBill;
  }
  return health - 1;
}

// Acts once: the upgrade is used up.
bool reroutePower(Player& unit, int health, int shield) {
  if (shield != 0 || health < 1 || health > kRerouteBelow || !unit.hasUpgrade(UpgradeId::PowerRerouting)) return false;
  PlayerExtensions::SetShield(unit.GetView(), kReroutedShield);
  std::erase(unit.upgrades, progression::nameOf(UpgradeId::PowerRerouting));
  unit.events.upgradeShown.raise({UpgradeId::PowerRerouting, 0, true});
  return true;
}

// The victim's upgrades heal whoever hit it, up to the victim's own cap.
void healShooter(Player& unit, const Bullet& bullet) {
  const UpgradeId healers[] = {UpgradeId::Goblin, UpgradeId::Troll, UpgradeId::Ogre};
  const UpgradeId* healer =
      std::find_if(std::begin(healers), std::end(healers), [&](UpgradeId id) { return unit.hasUpgrade(id); });
  if (healer == std::end(healers)) return;
  Player* shooter = shooterOf(bullet);
  if (!shooter) return;  // a shot whose unit is gone heals nobody
  int health = PlayerExtensions::GetHealth(shooter->GetView());
  if (health < unit.savedMaxHP) {
    PlayerExtensions::SetHealth(shooter->GetView(), health + 1);
    traceHeal(*shooter, *healer);
  }
}

// Now on the shared clock, in milliseconds (wrapping after some 24 days):
// with the unit's view it names the death alike on every peer.
int32_t deathMoment() {
  constexpr double kWrap = 2147483648.0;
  return static_cast<int32_t>(std::fmod(std::floor(connection::sharedTime() * 1000), kWrap));
}

void announceDeath(Player& unit, const Bullet& bullet) {
  Player* shooter = shooterOf(bullet);
  int16_t sender = shooter ? deathCallSender(shooter->GetView().viewId()) : int16_t{0};
  const auto seat = static_cast<int16_t>(shooter ? shooter->team() : -1);
  net::send(unit.GetView(), unit_calls::kRpcPlayerDead, sender, seat, int32_t{unit.level()}, deathMoment(), false);
}
}  // namespace

void TakeDamage(Player& unit, const Bullet& bullet) {
  // Two shots may end a unit in one physics step; only the first one counts.
  if (!unit.isAlive) return;
  net::NetView& view = unit.GetView();
  int health = PlayerExtensions::GetHealth(view);
  int shield = PlayerExtensions::GetShield(view);
  // A shielded unit loses one shield point per hit, whatever the damage.
  if (shield >= 1) {
    traceHit(unit, bullet, health, shield, health, shield - 1);
    PlayerExtensions::SetShield(view, shield - 1);
    unit.events.shieldSpent.raise(shield - 1);
    return;
  }
  int left = healthAfterHit(unit, bullet, health);
  int shieldAfter = reroutePower(unit, left, shield) ? kReroutedShield : shield;
  healShooter(unit, bullet);
  unit.events.hitTaken.raise({health, left, shieldAfter});
  traceHit(unit, bullet, health, shield, left, shieldAfter);
  // A killing hit writes nothing: the shared health keeps its last value above 0.
  if (left > 0) {
    PlayerExtensions::SetHealth(view, left);
    return;
  }
  announceDeath(unit, bullet);
}

}  // namespace combat
