// The display's controls and its ways out of the match.
#include "frontend/ui_game.h"

#include "combat/player.h"
#include "combat/shooting.h"
#include "connection/game_manager.h"
#include "connection/keys.h"
#include "connection/net_access.h"
#include "connection/network_manager.h"
#include "connection/room_extensions.h"
#include "frontend/audio_manager.h"
#include "frontend/ui_restart_button.h"
#include "progression/upgrade_manager.h"

namespace frontend {

namespace {
const char* const kRestartObject = "RestartNow";
constexpr int kMatchMusic = 1;
}  // namespace

void UIGame::onStart() {
  progression::upgradeManager::populateUpgradePool(true);  // fresh pools for this match's grants
  // From now on a disconnect nobody asked for is a connection failure.
  if (auto* manager = connection::NetworkManagerCustom::GetInstance()) manager->disconnected = true;
  AudioManager::PlayMusic(kMatchMusic);
  if (killCounter) killCounter->text = connection::localNickname() + "\nLevel " + std::to_string(localKillCount);
  subscriptions_.push_back(connection::netEvents().roomPropertiesChanged.subscribe([this](const net::Properties& c, net::PeerNumber) {
    if (!c.count(connection::keys::kScore)) return;
    if (auto score = connection::RoomExtensions::GetScore()) OnTeamScoreChanged(*score);
  }));
  if (fireButton) {
    subscriptions_.push_back(fireButton->pressed.subscribe([this] { fired(true); }));
    subscriptions_.push_back(fireButton->released.subscribe([this] { fired(false); }));
  }
}

void UIGame::ToggleControls(bool state) {
  if (moveControl) moveControl->sceneObject().setActive(state);
  if (fireButton) fireButton->sceneObject().setActive(state);
  if (LocalPlayerHealthSlider) LocalPlayerHealthSlider->sceneObject().setActive(state);
  if (UpgradeProgressParent) UpgradeProgressParent->setActive(state);
}

void UIGame::SetDeathText(const std::string& playerName) {
  ToggleControls(false);
  if (deathText) deathText->text = "KILLED BY\n" + playerName + "\n";
  stopAllRoutines();  // a pending clear of grant notices must not remove the death notice
}

void UIGame::HideLoadingScreen() {
  if (loadingScreen) loadingScreen->setActive(false);
}

// A press starts firing only when the previous press is long enough ago; any
// press restarts the window in which firing goes on after a release.
void UIGame::fired(bool logic) {
  isFirePressed = logic;
  if (logic == previousState) return;
  if (logic) {
    if (minShootTime >= kFireWindow && p)
      if (auto* shooting = p->sceneObject().component<combat::Shooting>()) shooting->ShootBegin();
    minShootTime = 0;
  }
  previousState = logic;
}

void UIGame::onFrame() {
  if (!p)
    if (auto* gm = connection::GameManager::GetInstance()) p = gm->localPlayer;
  minShootTime += world().time().delta();
  if ((minShootTime < kFireWindow || isFirePressed) && p)
    if (auto* shooting = p->sceneObject().component<combat::Shooting>()) shooting->Shoot();
}

engine::Slider* UIGame::indicatorSlider(int index) const {
  if (index < 0 || index >= static_cast<int>(upgradeProgress.size())) return nullptr;
  engine::SceneObject* indicator = upgradeProgress[static_cast<size_t>(index)].get();
  return indicator ? indicator->componentInTree<engine::Slider>(true) : nullptr;
}

void UIGame::setIndicator(int index, float value) {
  if (engine::Slider* slider = indicatorSlider(index)) slider->setValue(value);
}

void UIGame::Quit() {
  auto* manager = connection::NetworkManagerCustom::GetInstance();
  world().loadScene(manager ? manager->offlineSceneIndex : 0);
}

// A planned leave: not reported as a connection failure.
void UIGame::Disconnect() {
  if (connection::isConnected()) connection::disconnect();
  if (auto* manager = connection::NetworkManagerCustom::GetInstance()) manager->disconnected = false;
  Quit();
}

void UIGame::Restart() {
  engine::SceneObject& carrier = world().createObject(kRestartObject);
  carrier.addComponent<UIRestartButton>();
  world().keepAcrossLoads(carrier);
  Quit();
}

}  // namespace frontend
