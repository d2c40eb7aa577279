#include "pickups/powerup_level.h"

#include <algorithm>

#include "combat/player.h"
#include "connection/net_access.h"
#include "connection/room_extensions.h"
#include "engine/trace.h"
#include "frontend/audio_manager.h"
#include "net/net_view.h"
#include "physics/collider.h"
#include "physics/rigidbody.h"
#include "pickups/object_spawner.h"
#include "pickups/pool_manager.h"

namespace pickups {

namespace {
constexpr float kNoPitchSpread = 0;
}  // namespace

void PowerupLevel::onEnabled() { startRoutine(init()); }

engine::Routine PowerupLevel::init() {
  co_await engine::WaitForSeconds(kSettleDelay);
  if (boxCol) boxCol->setEnabled(true);
  if (rb) rb->sleep();
}

// Ready for the next use.
void PowerupLevel::onDisabled() {
  if (rb) {
    rb->setIsKinematic(false);
    rb->wakeUp();
  }
  if (sphCol) sphCol->setEnabled(true);
  if (boxCol) boxCol->setEnabled(false);
  triggered = false;
  collected_ = false;
}

void PowerupLevel::onTriggerEntered(physics::Collider& other) {
  combat::Player* unit = other.sceneObject().component<combat::Player>();
  if (!unit || collected_) return;
  collected_ = true;
  if (unit->GetView().isMine()) {
    connection::RoomExtensions::AddScore(connection::room(), unit->team(), amount);
    engine::trace(world(), "orb", {{"team", unit->team()}, {"amount", amount}});
  }
  frontend::AudioManager::Play3D(useClip, transform().position(), kNoPitchSpread, kUseVolume);
  PoolManager::Despawn(sceneObject(), kDespawnDelay);
  if (spawner) {
    spawner->SendDestroy();
    spawner->SetRespawn(0);
  } else {
    triggered = true;
  }
  target = other.sceneObject().transform().position();
  pos = transform().position();
  stopSensing();
}

// Nothing else can take it while it goes, and it flies where it is put.
void PowerupLevel::stopSensing() {
  if (sphCol) sphCol->setEnabled(false);
  if (boxCol) boxCol->setEnabled(false);
  if (rb) rb->setIsKinematic(true);
}

void PowerupLevel::onFrame() {
  if (!triggered) {
    lerp = 0;
    return;
  }
  lerp += world().time().delta() * kFlightSpeed;
  transform().setPosition(glm::mix(pos, target, std::clamp(lerp, 0.0f, 1.0f)));
}

}  // namespace pickups
