#include "frontend/ui_main.h"

#include "connection/keys.h"
#include "connection/net_access.h"
#include "connection/network_manager.h"
#include "frontend/menu_defaults.h"
#include "progression/upgrade_catalogue.h"
#include "progression/upgrade_manager.h"

namespace frontend {

using connection::PrefsKeys;

void UIMain::onStart() {
  world().time().requestFrameRate(kFrameRate);
  showHighScore();
  writeMissingDefaults(world().prefs(), world().identityRandom(), progression::catalogue(world()));
  world().prefs().save(&world().log());
  fillSettings();
  OnMusicChanged(false);
  OnVolumeChanged(volumeSlider ? volumeSlider->value() : 1.0f);
  // Held by the menu, so the connection manager, which outlives it, never reaches a menu that has gone.
  subscriptions_.push_back(connection::NetworkManagerCustom::connectionFailedEvent().subscribe([this] {
    OnConnectionError();
  }));
  bindControls();
  // Back from a match that did not end with a planned leave.
  auto* manager = connection::NetworkManagerCustom::GetInstance();
  if (manager && manager->disconnected) OnConnectionError();
}

void UIMain::showHighScore() {
  if (highScore) highScore->text = kHighScoreText + std::to_string(world().prefs().getInt(PrefsKeys::highScore, 0));
}

void UIMain::bindControls() {
  auto link = [this](auto& event, auto handler) { subscriptions_.push_back(event.subscribe(std::move(handler))); };
  if (playButton) link(playButton->clicked, [this] { Play(false); });
  if (tutorialContinueButton) link(tutorialContinueButton->clicked, [this] {
    CloseTutorial();
    Play(true);
  });
  if (tutorialCloseButton) link(tutorialCloseButton->clicked, [this] { CloseTutorial(); });
  if (closeSettingsButton) link(closeSettingsButton->clicked, [this] { CloseSettings(); });
  if (rateButton) link(rateButton->clicked, [this] { RateApp(); });
  if (musicToggle) link(musicToggle->valueChanged, [this](bool on) { OnMusicChanged(on); });
  if (volumeSlider) link(volumeSlider->valueChanged, [this](float v) { OnVolumeChanged(v); });
}

// Fewer unlocked entries than online play needs, and the tutorial comes
// first, unless the player has closed it since last falling below the gate.
void UIMain::Play(bool skipTutorial) {
  using progression::upgradeManager;
  if (!skipTutorial) {
    engine::Prefs& prefs = world().prefs();
    if (upgradeManager::unlocksOnlinePlay(upgradeManager::populateUpgradePool(true))) {
      prefs.deleteKey(PrefsKeys::tutorialSeen);
    } else if (prefs.getInt(PrefsKeys::tutorialSeen, 0) == 0) {
      if (tutorial) tutorial->setActive(true);
      return;
    }
  }
  if (loadingWindow) loadingWindow->setActive(true);
  using progression::upgradeManager;
  const bool unlocked = upgradeManager::unlocksOnlinePlay(upgradeManager::populateUpgradePool(true));
  connection::NetworkManagerCustom::StartMatch(connection::NetworkMode::Online, unlocked);
  startRoutine(HandleTimeout());
}

// Ends with the menu: once the match scene replaces it, the time-out never fires.
engine::Routine UIMain::HandleTimeout() {
  co_await engine::WaitForSeconds(kConnectTimeoutSeconds);
  connection::disconnect();
  OnConnectionError();
}

void UIMain::CloseTutorial() {
  world().prefs().setInt(PrefsKeys::tutorialSeen, 1);
  world().prefs().save(&world().log());
}

void UIMain::OnConnectionError() {
  stopAllRoutines();
  if (loadingWindow) loadingWindow->setActive(false);
  if (connectionErrorWindow) connectionErrorWindow->setActive(true);
}

}  // namespace frontend
