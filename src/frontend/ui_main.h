#pragma once
// The menu's controller. When the menu starts it makes sure every stored
// default exists, shows the best level, fills the settings panel from what is
// stored and applies music and volume at once. Play sends a new player to the
// tutorial first (once, until it has been closed) and otherwise starts
// matchmaking behind a loading window,
// with a time-out; connection failures show the error window. Closing the
// settings panel stores name, music, volume and camera sensitivity.

#include <vector>

#include "engine/widgets.h"
#include "engine/world.h"

namespace frontend {

class UIMain : public engine::Behaviour {
 public:
  static constexpr double kConnectTimeoutSeconds = 60;
  static constexpr int kFrameRate = 60;
  static constexpr float kDefaultSensitivity = 0.25f;
  static constexpr const char* kHighScoreText = "Highest Level Achieved: ";
  // The end of an application identifier that was never filled in.
  static constexpr const char* kUnfilledIdentifier = "XXXXXX";
  static constexpr const char* kUnfilledLinkWarning = "UIMain: You didn't replace your app links!";

  // Scene values.
  engine::Ref<engine::SceneObject> loadingWindow;
  engine::Ref<engine::SceneObject> connectionErrorWindow;
  engine::Ref<engine::TextField> nameField;
  engine::Ref<engine::Toggle> musicToggle;
  engine::Ref<engine::Slider> volumeSlider;
  engine::Ref<engine::Slider> Sensitivity;
  engine::Ref<engine::SceneObject> tutorial;
  engine::Ref<engine::Text> highScore;
  // The controls bound to the operations below.
  engine::Ref<engine::Button> playButton;
  engine::Ref<engine::Button> tutorialContinueButton;  // goes on past the tutorial
  engine::Ref<engine::Button> tutorialCloseButton;     // closes it without playing
  engine::Ref<engine::Button> closeSettingsButton;
  engine::Ref<engine::Button> rateButton;

  void Play(bool skipTutorial);
  void OnConnectionError();
  engine::Routine HandleTimeout();
  void OnGameModeChanged(int value);
  // The argument is not used: the music toggle's own state decides.
  void OnMusicChanged(bool value);
  void OnVolumeChanged(float value);
  void CloseSettings();
  void RateApp();
  // The player has read the tutorial: Play goes straight on from now on,
  // until the player is past the gate and falls below it again.
  void CloseTutorial();

  void onStart() override;

 private:
  void showHighScore();
  void fillSettings();
  void bindControls();
  std::vector<engine::Subscription> subscriptions_;
};

}  // namespace frontend
