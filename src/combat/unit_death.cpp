#include "combat/unit_death.h"

#include "combat/death_news.h"
#include "combat/player.h"
#include "combat/unit_calls.h"
#include "combat/wreck_news.h"
#include "connection/game_manager.h"
#include "connection/keys.h"
#include "connection/net_access.h"
#include "engine/trace.h"
#include "audio/sound_cues.h"
#include "net/net_view.h"
#include "physics/rigidbody.h"
#include "scene/pool_manager.h"

namespace combat {

namespace {
constexpr float kNoPitchSpread = 0;
constexpr int kNoKiller = -1;
}  // namespace

void UnitDeath::listen() {
  net::handle(unit_.GetView(), unit_calls::kRpcPlayerDead, [this](net::PeerNumber sender, int16_t senderId,
                                                                   int16_t killerSeat, int32_t judgedLevel, int32_t moment,
                                                                   bool leaving) {
    announcedHere_ = sender == connection::localPeer();
    judgedKillerSeat_ = killerSeat;
    judgedLevel_ = judgedLevel;
    judgedMoment_ = moment;
    answer(senderId, leaving);
  });
}

// The call says which it is, so a death that names no killer is still a
// death on every peer. A death kept for late joiners goes with the master
// that announced it when that master leaves the room: a peer that came
// after it still sees the unit alive when it hears the dead human leave,
// and for it the unit just goes. A second death of a dead unit (two masters
// around a change of role judged it) changes nothing.
void UnitDeath::answer(int16_t senderId, bool leaving) {
  if (leaving && unit_.isAlive)
    leaveUnseen();
  else if (leaving || unit_.isAlive)
    unit_.RpcPlayerDead(senderId);
}

void UnitDeath::hideOnceOwnerLeaves() {
  if (unit_.isAi) return;
  const net::PeerNumber maker = unit_.GetView().creator();  // a human's unit is never handed on
  if (!connection::peerInRoom(maker)) leaveUnseen();
  ownerLeft_ = connection::netEvents().peerLeft.subscribe([this, maker](net::PeerNumber leaver) {
    if (leaver == maker) leaveUnseen();
  });
}

void UnitDeath::dropIfMadeByADeposedMaster() {
  if (!unit_.isAi || unit_.GetView().madeByMaster()) return;
  leaveUnseen();
  if (!connection::localPeerIsMaster()) return;
  engine::trace(unit_.world(), "removed", {{"team", unit_.team()}, {"view", unit_.GetView().viewId()}, {"why", "deposed"}});
  connection::netDestroy(unit_.sceneObject());
}

void UnitDeath::leaveUnseen() {
  unit_.killedBy.reset();
  unit_.isAlive = false;
  unit_.sceneObject().setActive(false);
}

// Each call flips the unit between alive and dead; it stays hidden either way.
void UnitDeath::RpcPlayerDead(int16_t senderId) {
  bool wasAlive = unit_.isAlive;
  unit_.killedBy.reset();
  unit_.isAlive = !unit_.isAlive;
  unit_.sceneObject().setActive(false);
  if (wasAlive)
    firstCall(senderId);
  else
    secondCall();
}

void UnitDeath::firstCall(int16_t senderId) {
  // A peer that joins after a death hears of it (kept by the server) before
  // the unit ever starts here: the unit is gone for it too, unseen.
  if (!unit_.started()) return;
  // As the master judged it; this peer's own reading only when none came.
  int level = judgedLevel_ > 0 ? judgedLevel_ : unit_.level();  // before the master hands a bot's seat on
  findKiller(senderId);
  Death death{unit_.team(), killerSeat(), level};
  engine::trace(unit_.world(), "death",
                {{"team", death.team},
                 {"by", death.by},
                 {"level", death.level},
                 {"view", unit_.GetView().viewId()},
                 {"moment", judgedMoment_}});
  deathNews(unit_.world()).raise(death);
  engine::Transform& body = unit_.transform();
  wreckNews(unit_.world()).raise({level, body.position(), body.rotation(), unit_.powerupDrops, unit_.GetView().viewId(), judgedMoment_});
  showExplosion();
  bool master = connection::localPeerIsMaster();
  // Only the master that announced the death replaces the bot: a peer that
  // took the role a moment ago may still hear that announcement after its
  // claim, with the replacement already on its way.
  unit_.events.died.raise({death, unit_.killedBy.get(), unit_.isAi && master && announcedHere_});
  if (!unit_.GetView().isMine()) return;
  if (!unit_.isAi) watchTheKiller();
  if (master) resetPlacement();
}

void UnitDeath::secondCall() {
  if (!unit_.GetView().isMine()) return;
  if (!unit_.isAi) unit_.events.deathOver.raise();
  if (connection::localPeerIsMaster()) resetPlacement();
}

// The killer's number travels in 16 bits: 0 or below names nobody.
void UnitDeath::findKiller(int16_t senderId) {
  if (senderId < 1) return;
  if (net::NetView* view = connection::findView(senderId)) unit_.killedBy = engine::Ref<engine::SceneObject>(view->sceneObject());
}

// The killer's seat as the master that judged the death named it: the
// killer's unit may have gone here, or its view number come back for another.
int UnitDeath::killerSeat() const {
  return judgedKillerSeat_ >= 0 && judgedKillerSeat_ < connection::keys::kSeats ? judgedKillerSeat_ : kNoKiller;
}

void UnitDeath::showExplosion() {
  engine::Transform& body = unit_.transform();
  if (unit_.explosionFX) scene::PoolManager::Spawn(*unit_.explosionFX, body.position(), body.rotation());
  audio::cueSound(unit_.world(), unit_.explosionClip, body.position(), kNoPitchSpread, kExplosionVolume);
}

// The dead player sees who did it; the camera, told of the death, stays on the killer.
void UnitDeath::watchTheKiller() {
  if (auto* gm = connection::GameManager::GetInstance()) gm->DisplayDeath();
}

// As if the seat's spawn point had just been received at rest, so that the
// networked body does not glide from the place of death.
void UnitDeath::resetPlacement() {
  auto* gm = connection::GameManager::GetInstance();
  glm::vec3 spawn = gm ? gm->GetSpawnPosition(unit_.team()) : glm::vec3(0);
  unit_.GetView().resetPlacement(spawn, glm::quat(1, 0, 0, 0));
  if (unit_.motion.rb) {
    unit_.motion.rb->setVelocity(glm::vec3(0));
    unit_.motion.rb->setAngularVelocity(glm::vec3(0));
  }
}

}  // namespace combat
