#include "combat/damage.h"

#include "combat/bullet.h"
#include "combat/player.h"
#include "connection/player_extensions.h"
#include "engine/trace.h"

namespace combat {

using connection::PlayerExtensions;

namespace {
int shooterTeam(const Bullet& bullet) {
  Player* shooter = bullet.owner ? bullet.owner->component<Player>() : nullptr;
  return shooter ? shooter->team() : -1;
}

void traceHit(Player& unit, const Bullet& bullet, int health, int shield, int healthAfter, int shieldAfter) {
  engine::trace(unit.world(), "hit",
                {{"team", unit.team()},
                 {"by", shooterTeam(bullet)},
                 {"damage", bullet.damage},
                 {"was", {health, shield}},
                 {"health", healthAfter},
                 {"shield", shieldAfter}});
}
}  // namespace

// Least form: shield, then health. The next issue adds the damage upgrades and the death call.
void TakeDamage(Player& unit, const Bullet& bullet) {
  net::NetView& view = unit.GetView();
  int health = PlayerExtensions::GetHealth(view);
  int shield = PlayerExtensions::GetShield(view);
  // A shielded unit loses one shield point per hit, whatever the damage.
  if (shield >= 1) {
    traceHit(unit, bullet, health, shield, health, shield - 1);
    PlayerExtensions::SetShield(view, shield - 1);
    return;
  }
  int left = health - bullet.damage;
  traceHit(unit, bullet, health, shield, left, shield);
  // A killing hit writes nothing: the shared health keeps its last value above 0.
  if (left > 0) PlayerExtensions::SetHealth(view, left);
}

}  // namespace combat
