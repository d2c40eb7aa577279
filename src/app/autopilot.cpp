#include "app/autopilot.h"

#include "combat/player.h"
#include "connection/game_manager.h"
#include "connection/net_access.h"
#include "connection/network_manager.h"
#include "content/scenes.h"
#include "frontend/follow_target.h"
#include "frontend/ui_game.h"
#include "frontend/ui_main.h"

namespace app {

namespace {
constexpr float kTurretDegreesPerSecond = 45;
constexpr float kArrivalDistance = 3;
constexpr int kGoalStride = 5;  // seats to skip between goals, so the unit crosses the arena
}  // namespace

void Autopilot::onFrame() {
  if (world().activeSceneIndex() == content::kMenuScene)
    onMenu();
  else
    inMatch();
}

void Autopilot::onDisabled() {
  auto* gm = connection::GameManager::GetInstance();
  if (gm && gm->ui && gm->ui->moveControl && gm->ui->moveControl->isDragging) gm->ui->moveControl->EndDrag();
}

// Acted on in the pilot's next frame, inside its world.
void Autopilot::finishByBanking() { finishing_ = true; }

void Autopilot::onMenu() {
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
  if (connection::room().isConnected()) connection::room().disconnect();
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
  combat::Player& unit = *gm->localPlayer;
  frontend::UIJoystick& stick = *gm->ui->moveControl;
  glm::vec3 goal = gm->teams[static_cast<size_t>(goal_)].spawn ? gm->teams[static_cast<size_t>(goal_)].spawn->transform().position()
                                                                : glm::vec3(0);
  glm::vec3 to = goal - unit.transform().position();
  to.y = 0;
  if (glm::length(to) < kArrivalDistance) goal_ = (goal_ + kGoalStride) % static_cast<int>(gm->teams.size());
  // The stick is relative to the camera's yaw; with no camera turn it is world space.
  glm::vec2 direction = glm::length(to) > 0 ? glm::normalize(glm::vec2(to.x, to.z)) : glm::vec2(0);
  float cameraYaw = unit.camFollow ? unit.camFollow->yaw() : 0.0f;
  glm::vec3 local = glm::inverse(engine::eulerDegrees(0, cameraYaw, 0)) * glm::vec3(direction.x, 0, direction.y);
  glm::vec2 offset = glm::vec2(local.x, local.z) * stick.radius;
  if (!stick.isDragging)
    stick.BeginDrag(offset);
  else
    stick.Drag(offset);
  turret_ += kTurretDegreesPerSecond * world().time().delta();
  if (turret_ >= 360) turret_ -= 360;
  unit.RotateTurret(turret_);
}

}  // namespace app
