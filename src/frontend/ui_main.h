#pragma once
// The menu's controller: first-start defaults, and Play, which sends a new
// player to the tutorial first and otherwise starts matchmaking with a
// time-out.

#include "engine/widgets.h"
#include "engine/world.h"

namespace frontend {

class UIMain : public engine::Behaviour {
 public:
  static constexpr double kConnectTimeoutSeconds = 60;

  engine::Ref<engine::SceneObject> tutorial;
  engine::Ref<engine::SceneObject> loadingWindow;
  engine::Ref<engine::SceneObject> errorWindow;
  engine::Ref<engine::Button> playButton;
  engine::Ref<engine::Button> tutorialContinueButton;

  void Play(bool skipTutorial);
  void OnConnectionError();
  engine::Routine HandleTimeout();

  void onStart() override;

 private:
  void writeMissingDefaults();
  std::vector<engine::Subscription> subscriptions_;
};

}  // namespace frontend
