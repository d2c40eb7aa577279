#pragma once
// The one owner of the game's sound: one looping music track per scene, flat
// one-shots, and positioned one-shots played through pooled sound objects so
// that shots, hits and explosions overlap freely without objects being made
// during play. It lives across scene loads; a copy that comes with a later
// load of its scene stays inert.

#include <glm/vec3.hpp>
#include <vector>

#include "audio/ids.h"
#include "audio/sound_player.h"
#include "engine/world.h"
#include "audio/sound_clip.h"

namespace frontend {

class AudioManager : public engine::Behaviour {
 public:
  struct Statics {
    engine::Ref<AudioManager> instance;
  };
  static AudioManager* GetInstance();

  engine::Ref<audio::SoundPlayer> musicSource;  // loops; the music setting enables it
  engine::Ref<audio::SoundPlayer> audioSource;  // flat one-shots
  engine::Ref<engine::SceneObject> oneShotTemplate;  // carries the sound player of positioned one-shots
  std::vector<audio::SoundClip> musicClips;                 // 0: the menu's track, 1: the match's

  // Sets the track even while music is off, so switching it on later plays the right one.
  static void PlayMusic(int index);
  static void Play2D(const audio::SoundClip& clip);
  // A positioned one-shot; `pitch` is the spread around normal pitch (0 plays it at exactly 1).
  static void Play3D(const audio::SoundClip& clip, glm::vec3 position, float pitch, float volume);

  void onWake() override;

 private:
  audio::ClipId find(const audio::SoundClip& clip) const;
  void loadSounds();
  engine::Subscription loaded_;
  engine::Subscription cues_;  // what the rules cue, played positioned
};

}  // namespace frontend
