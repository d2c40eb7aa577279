#pragma once
// The menu's controller: first-start defaults, and Play, which sends a new
// player to the tutorial first and otherwise starts matchmaking with a
// time-out.

#include "engine/widgets.h"
#include "engine/world.h"

namespace frontend {

class UIMain : public engine::Behaviour {
 public:
  static constexpr int kOnlineUnlocks = 25;
  static constexpr double kConnectTimeoutSeconds = 60;

  engine::Ref<engine::GameObject> tutorial;
  engine::Ref<engine::GameObject> loadingWindow;
  engine::Ref<engine::GameObject> errorWindow;
  engine::Ref<engine::Button> playButton;
  engine::Ref<engine::Button> tutorialContinueButton;

  void Play(bool skipTutorial);
  void OnConnectionError();
  engine::Routine HandleTimeout();

  void start() override;

 private:
  void writeMissingDefaults();
  std::vector<engine::Subscription> subscriptions_;
};

}  // namespace frontend
