/*
 * Applies power-ups by reading and writing a unit's shared values through PlayerExtensions. Apply
 * returns false and writes nothing for a null player, a matching ammunition or shield value, or
 * full health; grantedValue reads the current value.
 */
#include "pickups/powerups.h"

#include <algorithm>

#include "combat/player.h"
#include "connection/net_access.h"
#include "connection/player_extensions.h"

namespace pickups {

using connection::PlayerExtensions;

namespace {
constexpr int kFirstThreshold = 16;
constexpr int kOfflinePenaltyFactor = 2;  // offline bots are easier, so healing is scarcer
}  // namespace

int levelsPassed(int level) {
  int passed = 0;
  // Level 40 reaches 16 and 32, giving 2; long long lets the doubling pass the largest int without
  // overflow.
  for (long long threshold = kFirstThreshold; threshold <= level; threshold *= 2) ++passed;
  return passed;
}

bool PowerupBullet::Apply(combat::Player* player) {
  if (!player) return false;
  const net::NetView& view = player->GetView();
  // Both must match: the same count with another bullet index still replaces what is held.
  if (PlayerExtensions::GetAmmo(view) == amount && PlayerExtensions::GetBullet(view) == bulletIndex) return false;
  PlayerExtensions::SetAmmo(view, amount, bulletIndex);
  return true;
}

int PowerupBullet::grantedValue(const combat::Player& player) const {
  return PlayerExtensions::GetAmmo(player.GetView());
}

int PowerupHealth::heal(int level, bool offline) const {
  // With amount 5 at level 64, three thresholds give 5 - 3 = 2 online but 5 - 6 = -1 offline.
  return amount - levelsPassed(level) * (offline ? kOfflinePenaltyFactor : 1);
}

bool PowerupHealth::Apply(combat::Player* player) {
  if (!player) return false;
  const net::NetView& view = player->GetView();
  int health = PlayerExtensions::GetHealth(view);
  // Checked before the penalty, so a negative heal never costs a unit at full health anything.
  if (health == player->maxHealth) return false;
  int healed = health + heal(player->level(), connection::isOffline());
  PlayerExtensions::SetHealth(view, std::clamp(healed, 0, player->maxHealth));
  return true;
}

int PowerupHealth::grantedValue(const combat::Player& player) const {
  return PlayerExtensions::GetHealth(player.GetView());
}

bool PowerupShield::Apply(combat::Player* player) {
  if (!player) return false;
  const net::NetView& view = player->GetView();
  if (PlayerExtensions::GetShield(view) == amount) return false;
  PlayerExtensions::SetShield(view, amount);
  return true;
}

int PowerupShield::grantedValue(const combat::Player& player) const {
  return PlayerExtensions::GetShield(player.GetView());
}

}  // namespace pickups
