/*
 * Handles the touch of a unit on an orb: credit the unit's team, switch the orb's triggers off,
 * schedule its return to the pool and tell the spawner. The triggers come back on when the copy is
 * despawned, so a reused copy can be collected again.
 */
#include "pickups/powerup_level.h"

#include "combat/player.h"
#include "connection/net_access.h"
#include "connection/room_extensions.h"
#include "engine/trace.h"
#include "net/net_view.h"
#include "physics/collider.h"
#include "pickups/object_spawner.h"
#include "pickups/pool_manager.h"

namespace pickups {

namespace {
// Touches trigger colliders only; solid ones keep their state.
void setSensing(engine::SceneObject& orb, bool on) {
  for (physics::Collider* c : orb.componentsOf<physics::Collider>())
    if (c->isTrigger) c->setEnabled(on);
}
}  // namespace

void PowerupLevel::onTriggerEntered(physics::Collider& other) {
  combat::Player* unit = other.sceneObject().component<combat::Player>();
  if (!unit) return;
  // The score and the trace share this test, so one collection is also traced once, while the
  // removal below runs on whichever peer saw the touch.
  if (unit->GetView().isMine()) {
    connection::RoomExtensions::AddScore(connection::room(), unit->team(), amount);
    engine::trace(world(), "orb", {{"team", unit->team()}, {"amount", amount}});
  }
  setSensing(sceneObject(), false);  // collected once, whoever touches it next
  PoolManager::Despawn(sceneObject(), kDespawnDelay);
  if (spawner) {
    spawner->SendDestroy();
    spawner->SetRespawn(0);
  }
}

void PowerupLevel::onDespawned() { setSensing(sceneObject(), true); }

}  // namespace pickups
