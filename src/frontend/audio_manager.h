#pragma once
// The owner of the game's music: one music player that plays one looping
// track per scene. It lives across scene loads; a copy that comes with a
// later load of the menu stays inert. Whether music plays is the player's
// setting, applied by the main menu through the player's enabled state.
// Least form: music only; the flat and positional one-shot sounds come with the in-match audio.

#include <vector>

#include "audio/ids.h"
#include "audio/sound_player.h"
#include "engine/world.h"

namespace frontend {

class AudioManager : public engine::Behaviour {
 public:
  static constexpr int kMenuTrack = 0;
  static constexpr int kMatchTrack = 1;

  struct Statics {
    engine::Ref<AudioManager> instance;
  };
  static AudioManager* GetInstance();

  engine::Ref<audio::SoundPlayer> musicSource;
  std::vector<audio::ClipId> musicClips;  // the menu's track, then the match's

  // Sets the track; starts it only while the music player is enabled, so
  // switching music on later and calling this again plays the right one.
  static void PlayMusic(int index);

  void onWake() override;

 private:
  engine::Subscription sceneLoaded_;
};

}  // namespace frontend
