/*
 * Drives a unit through three strands that share inRange, targetPoint and isDead. A scan routine
 * refills inRange, and the physics step reads it to choose between roaming and closing in on an
 * enemy and shooting. Both movements go through RandomPoint, which gives the agent its destination
 * and records it in targetPoint for the arrival test. A death starts a routine that holds isDead
 * while it waits, then puts the same unit back at its spawn point. onStart has to come first, as
 * it finds the agent and starts the scanning.
 */
#include "bots/player_bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bots/random_point.h"
#include "combat/death_news.h"
#include "combat/shooting.h"
#include "connection/game_manager.h"
#include "connection/net_access.h"
#include "connection/room_extensions.h"
#include "engine/animator.h"
#include "engine/trace.h"
#include "frontend/follow_target.h"
#include "frontend/ui_game.h"
#include "navigation/nav_agent.h"
#include "net/net_view.h"
#include "physics/collider.h"
#include "physics/layers.h"
#include "physics/queries.h"
#include "physics/rigidbody.h"

namespace bots {

namespace {
const char* const kLevelAnimation = "Animation";
// Stands in for the killer's team in the death news when no killing unit was found.
constexpr int kNoKiller = -1;
}  // namespace

std::string botName(int number) {
  // The width pads but never cuts: 12345 gives Bot12345. Even the longest int, eleven characters
  // with its sign, fits beside "Bot" and the terminator.
  char text[16];
  std::snprintf(text, sizeof text, "Bot%04d", number);
  return text;
}

glm::vec3 PlayerBot::spawnPosition() {
  auto* gm = connection::GameManager::GetInstance();
  return gm ? gm->GetSpawnPosition(team()) : transform().position();
}

// In place of the unit's own start: no machine is announced, the bot walks at once.
void PlayerBot::onStart() {
  camFollow = engine::Ref<frontend::FollowTarget>(world().findFirst<frontend::FollowTarget>());
  agent = engine::Ref<navigation::NavAgent>(sceneObject().component<navigation::NavAgent>());
  if (agent) agent->speed = motion.moveSpeed;
  // Target and position now coincide, so with a stopping distance above 0 the bot counts as
  // arrived and the first steps pick a real destination.
  targetPoint = spawnPosition();
  if (agent) agent->warp(targetPoint);
  // The upper bound is exclusive, hence the + 1: numbers run from 1 to 9998.
  myName = botName(world().random().range(1, kHighestNameNumber + 1));
  if (display.label) display.label->text = myName;
  display.OnHealthChange();
  display.OnShieldChange();
  startRoutine(DetectPlayers());
}

void PlayerBot::RandomPoint(glm::vec3 center, float radius, glm::vec3& result) {
  result = roamDestination(world().random(), agent.get(), center, radius);
}

// Keeps scanning while dead; the physics step ignores what it finds then.
engine::Routine PlayerBot::DetectPlayers() {
  co_await engine::WaitForEndOfFrame();
  for (;;) {
    inRange.clear();
    int own = team();
    for (physics::Collider* c : physics::overlapSphere(world(), transform().position(), range,
                                                       physics::layerBit(physics::kPlayerLayer))) {
      auto* unit = c->sceneObject().component<combat::Player>();
      engine::SceneObject* o = &c->sceneObject();
      if (!unit || unit->team() == own) continue;
      // A unit with several colliders turns up once per collider but is listed once. The order is
      // that of the physics query, so the first entry need not be the nearest.
      if (std::none_of(inRange.begin(), inRange.end(), [&](auto& r) { return r.get() == o; })) inRange.emplace_back(*o);
    }
    co_await engine::WaitForSeconds(kScanInterval);
  }
}

bool PlayerBot::arrived() const { return arrivedAt(transform().position(), targetPoint, agent.get()); }

void PlayerBot::roamTowardsAnySpawn() {
  // With no seats to draw from, targetPoint stays as it was and the next step tries again.
  if (const std::optional<glm::vec3> spawn = anySpawnPosition(world().random())) RandomPoint(*spawn, range, targetPoint);
}

void PlayerBot::showOwnValues() {
  display.showHealth(health);
  display.showShield(shield);
}

void PlayerBot::onPhysicsStep() {
  if (isDead) return;
  showOwnValues();
  if (inRange.empty()) {
    if (arrived()) roamTowardsAnySpawn();
    return;
  }
  // With range 6 the new destination is drawn up to 12 from the enemy. The first entry may have
  // been destroyed since the scan; the old target then stands.
  if (arrived())
    if (engine::SceneObject* first = inRange.front().get())
      RandomPoint(first->transform().position(), 2 * range, targetPoint);
  shootFirstInLine();
}

// Unlike a bot's brain it neither slows while shooting nor minds what stands
// between: any collider on the line counts, the enemy's own included.
void PlayerBot::shootFirstInLine() {
  glm::vec3 from = transform().position();
  for (auto& entry : inRange) {
    if (!entry) continue;
    glm::vec3 at = entry->transform().position();
    if (!physics::linecast(world(), from, at)) continue;
    // The angle is measured from +z towards +x: an enemy at offset x 3, z 0 gives 90 degrees, one
    // at x 0, z 3 gives 0.
    RotateTurret(glm::degrees(std::atan2(at.x - from.x, at.z - from.z)));
    if (auto* shooting = sceneObject().component<combat::Shooting>()) shooting->Shoot({at.x - from.x, at.z - from.z});
    return;
  }
}

void PlayerBot::RpcPlayerDead(int16_t senderId) { startRoutine(Respawn(senderId)); }

engine::Routine PlayerBot::Respawn(int16_t senderId) {
  isDead = true;
  inRange.clear();
  if (agent) agent->stop();
  killedBy.reset();
  // The id is looked up as a network view. Zero, a negative id or an unknown view leaves killedBy
  // empty, so the death is reported without a killer.
  if (senderId > 0)
    if (net::NetView* view = connection::findView(senderId)) killedBy = engine::Ref<engine::SceneObject>(view->sceneObject());
  // This and the credit below read killedBy, so they must follow the lookup.
  traceDeath();
  creditTheLocalKiller();
  death.showExplosion();
  ToggleComponents(false);
  auto* gm = connection::GameManager::GetInstance();
  co_await engine::WaitForSeconds(gm ? gm->respawnTime : 0);
  ToggleComponents(true);
  // The seat's position is asked for afresh, and the agent is warped along with the transform so
  // that it does not resume from the place of death.
  targetPoint = spawnPosition();
  transform().setPosition(targetPoint);
  if (agent) {
    agent->warp(targetPoint);
    agent->resume();
  }
  isDead = false;
}

void PlayerBot::traceDeath() {
  Player* killer = killedBy ? killedBy->component<Player>() : nullptr;
  combat::Death news{team(), killer ? killer->team() : kNoKiller, level()};
  engine::trace(world(), "death", {{"team", news.team}, {"by", news.by}, {"level", news.level}, {"view", GetView().viewId()}});
  combat::deathNews(world()).raise(news);
}

// The local player who did it sees this bot's level on its level counter.
void PlayerBot::creditTheLocalKiller() {
  auto* gm = connection::GameManager::GetInstance();
  // An empty killedBy also fails this comparison, so a death without a known killer leaves the
  // counter alone.
  if (!gm || !gm->localPlayer || killedBy.get() != &gm->localPlayer->sceneObject()) return;
  frontend::UIGame* hud = gm->ui.get();
  if (!hud || !hud->killCounter) return;
  hud->killCounter->text = "Level " + std::to_string(level());
  if (auto* animator = hud->killCounter->sceneObject().component<engine::Animator>()) animator->play(kLevelAnimation);
}

void PlayerBot::ToggleComponents(bool state) {
  if (auto* body = sceneObject().component<physics::Rigidbody>()) body->setIsKinematic(state);
  if (auto* collider = sceneObject().component<physics::Collider>()) collider->setEnabled(state);
  // Only the children are switched off; the bot's own object stays on while Respawn, running on
  // it, waits to call this again with true.
  for (int i = 0; i < transform().childCount(); ++i) transform().child(i).sceneObject().setActive(state);
}

}  // namespace bots
