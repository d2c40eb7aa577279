#pragma once
// Decides, once, which unit an orb counts for. Every peer sees units touch
// its own copies of the orbs, and each peer's first toucher of one orb may
// be another unit, so no peer's own sight can decide: every peer that sees
// a touch claims the orb for that unit, and the master grants the first
// claim it hears (its own sight at once), adds the orb's value to that
// unit's level and tells every peer, which then collects its copy towards
// that unit. Later claims of the orb find it taken and change nothing.

#include <cstdint>

#include "engine/world.h"
#include "pickups/orb_tag.h"

namespace combat {
class Player;
}
namespace net {
class NetView;
}

namespace pickups {

class PowerupLevel;

class OrbJudge : public engine::Behaviour {
 public:
  // The match's judge on this peer, or null where there is none.
  static OrbJudge* Find(engine::World& world);

  // A unit met this peer's copy.
  void claim(PowerupLevel& orb, combat::Player& unit);

  void onWake() override;
  void onDestroyed() override { masterChanged_ = {}; }

 private:
  net::NetView& view();
  void decide(PowerupLevel& orb, combat::Player& unit);
  void grant(const OrbTag& tag, int32_t unitView);
  void onClaim(const OrbTag& tag, int32_t unitView);
  void onTaken(const OrbTag& tag, int32_t unitView);
  void claimAgain();
  PowerupLevel* copyOf(const OrbTag& tag);
  combat::Player* unitOf(int32_t viewId);

  engine::Subscription masterChanged_;
};

}  // namespace pickups
