#pragma once
// The version gate on the menu: asks the remote configuration whether this
// build may still be played. A live build goes on (with the message of the
// day, if there is one); an outdated one is held at an update notice; when
// no fresh answer comes the player may retry, or close the gate and play
// offline.

#include <string>
#include <vector>

#include "engine/widgets.h"
#include "engine/world.h"
#include "services/remote_config.h"

namespace frontend {

class VersionControl : public engine::Behaviour {
 public:
  static constexpr double kFirstCheckDelay = 0.5;  // seconds after start
  static constexpr double kAnswerWait = 7;         // then the retry control shows anyway
  static constexpr char kVersionSeparator = ';';

  engine::Ref<engine::Text> title;
  engine::Ref<engine::Text> message;
  engine::Ref<engine::SceneObject> okButton;
  engine::Ref<engine::SceneObject> restartButton;
  engine::Ref<engine::SceneObject> checkUpdate;
  engine::Ref<engine::Text> version;
  // The controls an outdated build may not use (the menu's Play): hidden while it is outdated.
  std::vector<engine::Ref<engine::SceneObject>> blockedWhenOutdated;
  // Where the update control leads.
  std::string updateUrl;

  engine::Routine queuedVersionCheck();
  void ApplyRemoteSettings(services::ConfigOrigin configResponse);
  void applyValues();
  void RestartGame();

  void onStart() override;
  void onDestroyed() override;

 private:
  void showFetchFailure();
  void showOutdated(const std::vector<std::string>& live);
  void showLive();
  void bindControls();
  services::RemoteConfig& config();

  std::vector<engine::Subscription> subscriptions_;
};

// Where the gate asks: the stored configuration address, else the stored
// room server's configuration port.
std::string configAddress(const engine::Prefs& prefs);

// "1.3;1.4;" -> {"1.3", "1.4", ""}: every separator splits, empty entries stay.
std::vector<std::string> splitVersions(const std::string& list, char separator);

}  // namespace frontend
