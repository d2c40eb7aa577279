#include "app/autopilot.h"

#include <cmath>

#include "combat/death_news.h"
#include "combat/player.h"
#include "connection/game_manager.h"
#include "connection/net_access.h"
#include "connection/network_manager.h"
#include "content/scenes.h"
#include "frontend/follow_target.h"
#include "frontend/ui_aim_area.h"
#include "frontend/ui_game.h"
#include "frontend/ui_main.h"
#include "physics/layers.h"
#include "physics/queries.h"

namespace app {

namespace {
constexpr float kSearchDegreesPerSecond = 45;
constexpr float kArrivalDistance = 3;
constexpr int kGoalStride = 5;  // seats to skip between goals, so the unit crosses the arena

const glm::vec3 kEyeHeight{0, 1, 0};

// The same turn as b − a, within [−180, 180).
float turnBetween(float a, float b) { return std::fmod(std::fmod(b - a + 180.0f, 360.0f) + 360.0f, 360.0f) - 180.0f; }

float headingTowards(glm::vec3 from, glm::vec3 to) { return glm::degrees(std::atan2(to.x - from.x, to.z - from.z)); }
}  // namespace

void Autopilot::onFrame() {
  if (world().activeSceneIndex() == content::kMenuScene)
    onMenu();
  else
    inMatch();
}

void Autopilot::onEnabled() {
  deaths_ = combat::deathNews(world()).subscribe([this](const combat::Death& d) { rememberKill(d); });
}

void Autopilot::onDisabled() {
  deaths_ = {};
  letGo();
}

void Autopilot::letGo() {
  auto* gm = connection::GameManager::GetInstance();
  if (!gm || !gm->ui) return;
  if (gm->ui->moveControl && gm->ui->moveControl->isDragging) gm->ui->moveControl->EndDrag();
  if (gm->ui->fireButton) gm->ui->fireButton->release();
}

// Acted on in the pilot's next frame, inside its world.
void Autopilot::finishByBanking() { finishing_ = true; }

void Autopilot::onMenu() {
  wrecks_.clear();  // the next match is another arena's worth of orbs
  if (finished_ || (pressedPlay_ && !finishing_)) return;
  if (++menuFrames_ < menuDelayFrames || !world().findFirst<frontend::UIMain>()) return;
  if (menu_.waitForExperienceScreen(world())) return;
  if (finishing_) {
    finished_ = true;
    return;
  }
  if (!planDone_) {
    planDone_ = menu_.carryOutPlan(world());
    if (!planDone_ || !menu_.refusal().empty()) return;
  }
  if (allowedToPlay) pressPlay();
}

void Autopilot::pressPlay() {
  auto* menu = world().findFirst<frontend::UIMain>();
  if (menu->tutorial && menu->tutorial->activeFlag()) {
    menu->tutorialContinueButton->click();
    pressedPlay_ = true;
    return;
  }
  if (menu->playButton) menu->playButton->click();
  if (!menu->tutorial || !menu->tutorial->activeFlag()) pressedPlay_ = true;
}

// What the display's leave control does: a planned disconnect, so the menu
// shows no connection error, then back to the menu.
void Autopilot::leaveMatch() {
  if (auto* manager = connection::NetworkManagerCustom::GetInstance()) manager->disconnected = false;
  if (connection::isConnected()) connection::disconnect();
  world().loadScene(content::kMenuScene);
}

void Autopilot::inMatch() {
  pressedPlay_ = false;
  menuFrames_ = 0;
  if (finishing_) {
    leaveMatch();
    return;
  }
  auto* gm = connection::GameManager::GetInstance();
  if (!gm || !gm->localPlayer || !gm->localPlayer->assembled || !gm->ui || !gm->ui->moveControl) return;
  // A dead unit's player only watches the killer until the match sends it back to the menu.
  if (!gm->localPlayer->isAlive) {
    letGo();
    return;
  }
  drive(*gm->localPlayer);
  aimAndFire(*gm->localPlayer);
}

// The orbs of its own kills come first, then an orb in sight; otherwise the
// next spawn area on the round.
glm::vec3 Autopilot::destination(const combat::Player& unit) {
  if (engine::SceneObject* orb = stillLying(loot_)) return orb->transform().position();
  if (engine::SceneObject* orb = stillLying(orb_)) return orb->transform().position();
  auto* gm = connection::GameManager::GetInstance();
  auto& spawn = gm->teams[static_cast<size_t>(goal_)].spawn;
  glm::vec3 goal = spawn ? spawn->transform().position() : glm::vec3(0);
  glm::vec3 to = goal - unit.transform().position();
  to.y = 0;
  if (glm::length(to) < kArrivalDistance) goal_ = (goal_ + kGoalStride) % static_cast<int>(gm->teams.size());
  return goal;
}

void Autopilot::drive(combat::Player& unit) {
  auto* gm = connection::GameManager::GetInstance();
  frontend::UIJoystick& stick = *gm->ui->moveControl;
  glm::vec3 to = destination(unit) - unit.transform().position();
  to.y = 0;
  // The stick is relative to the camera's yaw; with no camera turn it is world space.
  glm::vec2 direction = glm::length(to) > 0 ? glm::normalize(glm::vec2(to.x, to.z)) : glm::vec2(0);
  glm::vec3 local = glm::inverse(engine::eulerDegrees(0, unit.motion.viewYaw, 0)) * glm::vec3(direction.x, 0, direction.y);
  glm::vec2 offset = glm::vec2(local.x, local.z) * stick.radius;
  if (!stick.isDragging) stick.BeginDrag();
  stick.Drag(offset);
}

// Looks round a few times a second and keeps its aim on whom it saw last. A
// drag on the aim area moves the turret as far as the camera's sensitivity
// turns it; the camera applies the heading in its late step.
void Autopilot::aimAndFire(combat::Player& unit) {
  auto* gm = connection::GameManager::GetInstance();
  if (!aimArea_) aimArea_ = engine::Ref<frontend::UIAimArea>(world().findFirst<frontend::UIAimArea>());
  frontend::UIAimArea* area = aimArea_.get();
  frontend::FollowTarget* camera = world().findFirst<frontend::FollowTarget>();
  if (!area || !camera || camera->Sensitivity == 0) return;
  if (world().time().timeExact() >= nextScan_) {
    lookRound(unit);
    nextScan_ = world().time().timeExact() + kScanInterval;
  }
  combat::Player* enemy = enemy_ && enemy_->isAlive && enemy_->sceneObject().activeInTree() ? enemy_.get() : nullptr;
  if (enemy)
    searchHeading_ = headingTowards(unit.transform().position(), enemy->transform().position());
  else
    searchHeading_ = std::fmod(searchHeading_ + kSearchDegreesPerSecond * world().time().delta(), 360.0f);
  float turn = turnBetween(camera->aimedHeading(), searchHeading_);
  if (!area->dragging()) area->BeginDrag();
  area->Drag({turn / camera->Sensitivity, 0});
  if (!gm->ui->fireButton) return;
  if (enemy)
    gm->ui->fireButton->press();
  else
    gm->ui->fireButton->release();
}

// Whom to fight and what to pick up: the orbs of its kills while no enemy
// is near, any orb in sight while nobody is in sight.
void Autopilot::lookRound(const combat::Player& unit) {
  combat::Player* enemy = nearestInSight(unit);
  enemy_ = engine::Ref<combat::Player>(enemy);
  bool enemyNear =
      enemy && glm::distance(enemy->transform().position(), unit.transform().position()) < kEnemyNear;
  loot_ = engine::Ref<engine::SceneObject>(enemyNear ? nullptr : nearestOrbOfItsKills(unit));
  orb_ = engine::Ref<engine::SceneObject>(enemy ? nullptr : nearestOrbInSight(unit));
}

// The nearest other unit within reach that no obstacle hides.
combat::Player* Autopilot::nearestInSight(const combat::Player& unit) const {
  glm::vec3 from = unit.transform().position() + kEyeHeight;
  combat::Player* best = nullptr;
  float bestDistance = kSightRange;
  // Units are root objects: looking at the roots spares a walk through every machine's parts.
  for (engine::SceneObject* root : world().rootObjects()) {
    combat::Player* other = root->activeInTree() ? root->component<combat::Player>() : nullptr;
    if (!other || other == &unit || !other->isAlive || root->destroyQueued()) continue;
    glm::vec3 at = other->transform().position() + kEyeHeight;
    float d = glm::length(at - from);
    if (d >= bestDistance) continue;
    if (physics::linecast(world(), from, at, physics::layerBit(physics::kObstacleLayer))) continue;
    best = other;
    bestDistance = d;
  }
  return best;
}

}  // namespace app
