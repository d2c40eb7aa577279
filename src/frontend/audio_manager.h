#pragma once
// The owner of the game's music: one music player that plays one track per
// scene. It lives across scene loads; a copy that comes with a later load of
// the menu stays inert. Whether music plays is the player's setting, applied
// by the main menu through the player's enabled state.
// Least form: music only; one-shot sounds and the audio backend come with the audio work.

#include <vector>

#include "engine/world.h"

namespace frontend {

// Plays one looping track; a disabled player is silent.
class MusicPlayer : public engine::Component {
 public:
  int clip = -1;  // index into the manager's tracks; -1: none
  bool playing = false;
  void onDisabled() override { playing = false; }
};

class AudioManager : public engine::Behaviour {
 public:
  static constexpr int kMenuTrack = 0;
  static constexpr int kMatchTrack = 1;

  struct Statics {
    engine::Ref<AudioManager> instance;
  };
  static AudioManager* GetInstance();

  engine::Ref<MusicPlayer> musicSource;

  // Sets the track; starts it only while music is switched on, so switching
  // music on later and calling this again plays the right one.
  static void PlayMusic(int index);

  void onWake() override;

 private:
  engine::Subscription sceneLoaded_;
};

}  // namespace frontend
