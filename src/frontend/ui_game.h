#pragma once
// The in-match display of this peer: the player's name and level, the notice
// line, the controls (movement stick, fire control, health bar, upgrade
// indicators), the loading cover until the local unit is built, and the ways
// out of the match. It watches the local unit's level and hands out the
// level-up grants. It runs only locally and sends nothing itself.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/widgets.h"
#include "engine/world.h"
#include "frontend/ui_fire_button.h"
#include "frontend/ui_joystick.h"

namespace combat {
class Player;
struct UpgradeShown;
}

namespace frontend {

class UIGame : public engine::Behaviour {
 public:
  // A press this long after the previous one starts firing anew; until then
  // the fire control keeps shooting even when released.
  static constexpr float kFireWindow = 1.5f;
  static constexpr float kNoticeSeconds = 5;
  static constexpr int kFirstLevelCap = 16;

  engine::Ref<UIJoystick> moveControl;
  engine::Ref<UIFireButton> fireButton;
  bool isFirePressed = false;
  bool previousState = false;
  engine::Ref<engine::Text> killCounter;  // an animator on the same object plays "Animation" on a level change
  int localKillCount = 8;
  engine::Ref<engine::Text> deathText;  // the notice line
  engine::Ref<engine::SceneObject> loadingScreen;
  engine::Ref<engine::SceneObject> UpgradeProgressParent;
  std::vector<engine::Ref<engine::SceneObject>> upgradeProgress;  // indicators, each named after its upgrade
  engine::Ref<engine::Slider> LocalPlayerHealthSlider;
  engine::Ref<combat::Player> p;  // the local human unit, once it exists
  float minShootTime = kFireWindow;
  int currentLevelCap = kFirstLevelCap;

  // The local unit's level may have changed: grants, level display, best level, experience.
  void OnTeamScoreChanged(const std::vector<int32_t>& score);
  // Clears the notice line once it has been shown for a while.
  void resetText();
  void ToggleControls(bool state);
  // The death notice, naming the killer's display name (or "YOURSELF").
  void SetDeathText(const std::string& playerName);
  void fired(bool logic);
  void Restart();
  void Quit();
  void Disconnect();
  void HideLoadingScreen();

  // The slider of indicator `index`, or null when there is none.
  engine::Slider* indicatorSlider(int index) const;
  void setIndicator(int index, float value);

  void onWake() override;
  void onStart() override;
  void onFrame() override;

 private:
  // The local unit's display: its health on the bar, its upgrades'
  // indicators, the stick driving it, the loading cover until it is built.
  void attach(combat::Player& unit);
  void showUpgrade(const combat::UpgradeShown& shown);
  void grantNextUpgrade();
  void showIndicator(const std::string& upgrade);
  void showLevel(int level);
  engine::Routine clearNoticeLater();
  std::vector<engine::Subscription> subscriptions_;
  engine::Subscription localUnit_;
  std::vector<engine::Subscription> unitWatch_;  // of the latest local unit
};

}  // namespace frontend
