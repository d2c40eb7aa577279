#pragma once
// The three power-ups: special ammunition, health and shield. Each replaces
// the unit's shared value (a lower shield too) and is refused when that
// would change nothing.

#include "pickups/collectible.h"

namespace pickups {

class PowerupBullet : public Collectible {
 public:
  int amount = 5;  // rounds
  int bulletIndex = 1;
  bool Apply(combat::Player* player) override;
  std::string kind() const override { return "bullet"; }
  int grantedValue(const combat::Player& player) const override;  // rounds held
};

// Heals less the more levels the unit has passed, and twice as much less
// offline; a big enough penalty takes health, but never below 0.
class PowerupHealth : public Collectible {
 public:
  int amount = 5;
  bool Apply(combat::Player* player) override;
  std::string kind() const override { return "health"; }
  int grantedValue(const combat::Player& player) const override;  // health now
  // How much `amount` heals a unit of this level.
  int heal(int level, bool offline) const;
};

class PowerupShield : public Collectible {
 public:
  int amount = 3;
  bool Apply(combat::Player* player) override;
  std::string kind() const override { return "shield"; }
  int grantedValue(const combat::Player& player) const override;  // shield now
};

// How many of the level thresholds 16, 32, 64 ... a level has reached.
int levelsPassed(int level);

}  // namespace pickups
