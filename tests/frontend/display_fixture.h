#pragma once
// An offline match whose autopilot has let go of every control, for tests of
// the display, the fire control and the camera on the real match screen.

#include <gtest/gtest.h>

#include "app/session.h"
#include "combat/player.h"
#include "connection/game_manager.h"
#include "connection/player_extensions.h"
#include "frontend/ui_game.h"
#include "progression/upgrade_manager.h"

namespace display_test {

using progression::upgradeManager;

class MatchScreen : public ::testing::Test {
 protected:
  MatchScreen() : s({}) {
    // A new player as the main menu leaves one: the weapon upgrades unlocked, so grants have a pool.
    for (int i = upgradeManager::kFirstUpgrade; i < upgradeManager::kWeaponUpgradeEnd; ++i)
      w().prefs().setInt(std::string(upgradeManager::upgradeList[static_cast<size_t>(i)]), upgradeManager::kUnlocked);
    for (int i = 0; i < 600 && !s.seated(0); ++i) s.step();
    EXPECT_TRUE(s.seated(0));
    s.pilot(0)->setEnabled(false);
    s.run(2);  // the fire control's window after the pilot's last press has passed
  }
  engine::World& w() { return s.peer(0); }
  frontend::UIGame& ui() {
    engine::World::Scope in(w());
    return *connection::GameManager::GetInstance()->ui;
  }
  combat::Player& local() {
    engine::World::Scope in(w());
    return *connection::GameManager::GetInstance()->localPlayer;
  }
  void setShared(combat::Player& p, int health, int shield) {
    engine::World::Scope in(w());
    connection::PlayerExtensions::SetHealth(p.GetView(), health);
    connection::PlayerExtensions::SetShield(p.GetView(), shield);
  }
  int shield(combat::Player& p) {
    engine::World::Scope in(w());
    return connection::PlayerExtensions::GetShield(p.GetView());
  }
  app::Session s;
};

}  // namespace display_test
