#include "frontend/ui_main.h"

#include <cstdio>

#include "connection/keys.h"
#include "connection/net_access.h"
#include "connection/network_manager.h"
#include "garage/part.h"
#include "progression/upgrade_manager.h"

namespace frontend {

using connection::PrefsKeys;

void UIMain::onStart() {
  writeMissingDefaults();
  subscriptions_.push_back(connection::NetworkManagerCustom::connectionFailedEvent().subscribe([this] {
    OnConnectionError();
  }));
  if (playButton) subscriptions_.push_back(playButton->clicked.subscribe([this] { Play(false); }));
  if (tutorialContinueButton)
    subscriptions_.push_back(tutorialContinueButton->clicked.subscribe([this] { Play(true); }));
  auto* manager = connection::NetworkManagerCustom::GetInstance();
  if (manager && manager->disconnected) OnConnectionError();
}

// Written only when missing, so later starts change nothing a player stored.
void UIMain::writeMissingDefaults() {
  engine::Prefs& prefs = world().prefs();
  if (!prefs.hasKey(PrefsKeys::playerName)) {
    char name[16];
    std::snprintf(name, sizeof name, "User%04d", world().random().range(1, 9999));
    prefs.setString(PrefsKeys::playerName, name);
  }
  if (!prefs.hasKey(PrefsKeys::serverAddress)) prefs.setString(PrefsKeys::serverAddress, connection::kDefaultServerAddress);
  for (garage::Part part : garage::kParts)
    if (!prefs.hasKey(garage::activePartKey(part))) prefs.setString(garage::activePartKey(part), "0");
  prefs.save(&world().log());
}

void UIMain::Play(bool skipTutorial) {
  using progression::upgradeManager;
  if (!skipTutorial && !upgradeManager::unlocksOnlinePlay(upgradeManager::populateUpgradePool(true))) {
    if (tutorial) tutorial->setActive(true);
    return;
  }
  if (loadingWindow) loadingWindow->setActive(true);
  connection::NetworkManagerCustom::StartMatch(connection::NetworkMode::Online);
  startRoutine(HandleTimeout());
}

// Ends with the menu: once the match scene replaces it, the time-out never fires.
engine::Routine UIMain::HandleTimeout() {
  co_await engine::WaitForSeconds(kConnectTimeoutSeconds);
  connection::room().disconnect();
  OnConnectionError();
}

void UIMain::OnConnectionError() {
  if (loadingWindow) loadingWindow->setActive(false);
  if (errorWindow) errorWindow->setActive(true);
}

}  // namespace frontend
