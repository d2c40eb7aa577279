#include "pickups/collectible.h"

#include "combat/player.h"
#include "connection/net_access.h"
#include "engine/trace.h"
#include "audio/sound_cues.h"
#include "net/net_view.h"
#include "physics/collider.h"
#include "pickups/object_spawner.h"

namespace pickups {

namespace {
constexpr float kNoPitchSpread = 0;
}

void Collectible::onTriggerEntered(physics::Collider& other) {
  if (!connection::localPeerIsMaster()) return;
  combat::Player* unit = other.sceneObject().component<combat::Player>();
  if (!Apply(unit)) return;
  engine::trace(world(), "pickup", {{"team", unit->team()}, {"kind", kind()}, {"value", grantedValue(*unit)}, {"view", unit->GetView().viewId()}});
  if (spawner) spawner->SendDestroy();
}

// Every peer despawns its copy when told the power-up was used, so every
// peer plays the sound and knows when the next one is due.
void Collectible::onDespawned() {
  audio::cueSound(world(), useClip, transform().position(), kNoPitchSpread, kUseVolume);
  carrierId = -1;
  if (spawner) spawner->SetRespawn(0);
}

}  // namespace pickups
