#pragma once
// A power-up lying on a spawner. Only the master decides whether a unit that
// touches it takes it: a power-up that would change nothing stays for the
// next unit. What it grants reaches the other peers through the unit's
// shared values, never through the power-up itself.

#include <string>

#include "audio/sound_clip.h"
#include "pickups/spawner_item.h"

namespace combat {
class Player;
}
namespace physics {
class Collider;
}

namespace pickups {

class Collectible : public SpawnerItem {
 public:
  static constexpr float kUseVolume = 0.1f;

  audio::SoundClip useClip;  // played where it is used; unset for none
  int carrierId = -1;           // view id of the unit carrying it, -1 for none

  // Grants the power-up to the unit; false (and nothing changes) when it
  // would change nothing, or when no unit is given.
  virtual bool Apply(combat::Player* player) { return player != nullptr; }
  virtual void OnPickup() {}
  virtual void OnDrop() {}
  virtual void OnReturn() {}
  // The trace's name for the power-up and the value the unit holds after taking it.
  virtual std::string kind() const { return "item"; }
  virtual int grantedValue(const combat::Player&) const { return 0; }

  void onTriggerEntered(physics::Collider& other) override;
  void onDespawned() override;
};

}  // namespace pickups
