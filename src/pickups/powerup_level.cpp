#include "pickups/powerup_level.h"

#include <algorithm>

#include "combat/player.h"
#include "connection/net_access.h"
#include "audio/sound_cues.h"
#include "net/net_view.h"
#include "physics/collider.h"
#include "physics/rigidbody.h"
#include "pickups/object_spawner.h"
#include "pickups/orb_judge.h"
#include "scene/pool_manager.h"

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
  claimedFor_ = 0;
  tag = {};
}

OrbTag PowerupLevel::name() const {
  if (!spawner) return tag;
  const auto* view = spawner->sceneObject().component<net::NetView>();
  return {view ? view->viewId() : 0, 0, 0};
}

// Each unit this peer sees touch it is claimed for as it comes: a claim for
// a unit that died meanwhile is refused, and the next unit may still take it.
void PowerupLevel::onTriggerEntered(physics::Collider& other) {
  combat::Player* unit = other.sceneObject().component<combat::Player>();
  if (!unit || collected_) return;
  OrbJudge* judge = OrbJudge::Find(world());
  if (!judge) return;
  claimedFor_ = unit->GetView().viewId();
  judge->claim(*this, *unit);
}

void PowerupLevel::collect(combat::Player* collector) {
  if (collected_) return;
  collected_ = true;
  const glm::vec3 at = transform().position();
  target = collector ? collector->transform().position() : at;
  pos = at;
  stopSensing();
  audio::cueSound(world(), useClip, at, kNoPitchSpread, kUseVolume);
  scene::PoolManager::Despawn(sceneObject(), kDespawnDelay);
  if (!spawner) {
    triggered = true;
    return;
  }
  // The spawner's own copy goes at once on every peer when the master says so.
  ObjectSpawner& from = *spawner;
  from.SetRespawn(0);
  if (connection::localPeerIsMaster()) from.SendDestroy();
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
