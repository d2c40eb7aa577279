#pragma once
// Damage on the master: a hit spends the unit's shield before its health,
// and the result is written to the unit's shared values for every peer.

namespace combat {

class Bullet;
class Player;

// Called by the master once for every unit that a projectile hits.
void TakeDamage(Player& unit, const Bullet& bullet);

}  // namespace combat
