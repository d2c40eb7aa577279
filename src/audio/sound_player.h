#pragma once
// A sound player on a scene object: its clip and how to play it are scene
// values; play() starts it from where the object is at that moment (the
// voice does not follow the object). Disabling the player, or deactivating
// or destroying its object, stops everything it started.

#include <vector>

#include "audio/audio_server.h"
#include "engine/object.h"

namespace audio {

class SoundPlayer : public engine::Component {
 public:
  ClipId clip;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  bool positional = true;  // false: flat, the same wherever the listener is
  float nearDistance = 1.0f;
  float farDistance = 500.0f;

  // Starts the clip from its beginning, ending what play() started before.
  // Nothing plays while the player is disabled or its object inactive.
  void play();
  // Plays a clip once on top of whatever this player is playing.
  void playOneShot(ClipId oneShot, float volumeScale = 1.0f);
  void stop();
  // Whether what play() started is still sounding.
  bool isPlaying() const;

  void onDisabled() override { stop(); }

 private:
  VoiceSettings settings() const;
  AudioServer& server() const;

  VoiceId voice_;
  std::vector<VoiceId> oneShots_;
};

}  // namespace audio
