// Every peer's side of a shot: "CmdShoot" spawns the shot's projectiles from
// this peer's pools, between this peer's muzzle and the sender's.
#include <string>

#include "combat/bullet.h"
#include "combat/combat_calls.h"
#include "combat/player.h"
#include "combat/shooting.h"
#include "combat/shot_wire.h"
#include "connection/net_access.h"
#include "engine/trace.h"
#include "audio/sound_cues.h"
#include "net/net_view.h"
#include "scene/pool_manager.h"

namespace combat {

namespace {
// A fan: straight on first, then to either side.
constexpr int kFanTurns[3] = {0, -kFanSpreadDegrees, kFanSpreadDegrees};
constexpr int kShotPositionLength = 2;
constexpr float kShotPitchSpread = 0.1f;
constexpr float kShotVolume = 0.1f;
}  // namespace

// Without a view on the object no handler is set, so the unit answers no shots.
void Shooting::onWake() {
  net::NetView* view = sceneObject().component<net::NetView>();
  if (!view) return;
  net::handle(*view, combat_calls::kCmdShoot,
              [this](net::PeerNumber sender, const std::vector<int16_t>& position, int16_t angle, int32_t shotTurn) {
                CmdShoot(sender, position, angle, shotTurn);
              });
}

// The kind and the position come from outside, so they are held in range
// before they index anything.
bool Shooting::acceptShot(net::PeerNumber sender, const std::vector<int16_t>& position, int32_t shotTurn) const {
  // An empty reason means the shot is accepted. The kind is tested first, so kind 16 is logged as
  // "no shot kind 16" whatever the position holds.
  std::string why;
  if (!isShotKind(shotTurn))
    why = "no shot kind " + std::to_string(shotTurn);
  else if (position.size() != kShotPositionLength)
    why = "a position of " + std::to_string(position.size()) + " values";
  if (why.empty()) return true;
  world().log().info("network: CmdShoot from peer " + std::to_string(sender) + " ignored: " + why);
  return false;
}

// Used on both sides of a shot: the owner sends this point, and each receiver blends its own with
// the one sent.
glm::vec3 Shooting::muzzlePosition(int muzzle) const {
  const auto& muzzles = unit().shotPos;
  // The cast turns a negative index into a huge one, so the single size test below rejects it too.
  auto m = static_cast<size_t>(muzzle);
  // An unbuilt machine has no muzzles yet; its shots leave from the body.
  if (m < muzzles.size() && muzzles[m]) return muzzles[m]->transform().position();
  return transform().position();
}

// Only the master's projectiles hit, so a shot it judges unfair is not fired here at all.
bool Shooting::judgeShot(net::PeerNumber sender, const std::vector<int16_t>& position, int muzzle) {
  Player& p = unit();
  if (p.isAi || p.GetView().isMine() || !connection::localPeerIsMaster()) return true;
  const std::string why = judge_.judge(world().time().timeExact(), position, muzzlePosition(muzzle));
  if (why.empty()) return true;
  world().log().info("CmdShoot from peer " + std::to_string(sender) + " for unit " +
                     std::to_string(p.GetView().viewId()) + " not fired: " + why);
  return false;
}

void Shooting::CmdShoot(net::PeerNumber sender, const std::vector<int16_t>& position, int16_t angle,
                        int32_t shotTurn) {
  if (!acceptShot(sender, position, shotTurn)) return;
  Player& p = unit();
  int muzzle = muzzleOf(shotTurn);
  if (!judgeShot(sender, position, muzzle)) return;
  glm::vec3 at = shot_wire::spawnPoint(muzzlePosition(muzzle), position[0], position[1]);
  if (p.turret) p.turret->transform().setRotation(engine::eulerDegrees(0, angle, 0));
  int kind = projectileOf(shotTurn);
  const bulletProperties& props = bullets[static_cast<size_t>(kind)];
  engine::trace(world(), "shot", {{"team", p.team()}, {"kind", shotTurn}, {"view", p.GetView().viewId()}});
  if (props.bullet) {
    for (int i = 0; i < projectilesPerShot(shotTurn); ++i) {
      glm::quat heading = engine::eulerDegrees(0, static_cast<float>(angle + kFanTurns[i]), 0);
      engine::SceneObject* copy = scene::PoolManager::Spawn(*props.bullet, at, heading);
      if (Bullet* b = copy ? copy->component<Bullet>() : nullptr) {
        b->owner = engine::Ref<engine::SceneObject>(sceneObject());
        b->ownerTeam = p.team();
      }
    }
  }
  if (props.muzzleFlash || props.shotClip) RpcOnShot(kind, muzzle);
}

void Shooting::RpcOnShot(int currentBullet, int spos) {
  const bulletProperties& props = bullets[static_cast<size_t>(currentBullet)];
  const auto& muzzles = unit().shotPos;
  engine::SceneObject* muzzle = muzzles[static_cast<size_t>(spos)].get();
  glm::vec3 at = muzzle ? muzzle->transform().position() : transform().position();
  glm::quat turn = muzzle ? muzzle->transform().rotation() : transform().rotation();
  if (props.muzzleFlash) scene::PoolManager::Spawn(*props.muzzleFlash, at, turn);
  audio::cueSound(world(), props.shotClip, at, kShotPitchSpread, kShotVolume);
}

}  // namespace combat
