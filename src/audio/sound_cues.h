#pragma once
// Positioned one-shots that the game's rules ask for: a shot at the muzzle, a
// hit, a blast, an orb taken. The rules only cue them; whoever plays the
// world's sound subscribes, so a world without sound just lets them pass.

#include <glm/vec3.hpp>

#include "audio/sound_clip.h"
#include "engine/event.h"
#include "engine/world.h"

namespace audio {

struct SoundCue {
  const SoundClip& clip;
  glm::vec3 position;
  float pitchSpread = 0;  // around normal pitch: 0 plays it at exactly 1
  float volume = 1;
};

struct SoundCues {
  engine::Event<const SoundCue&> cued;
};

inline engine::Event<const SoundCue&>& soundCues(engine::World& world) { return world.statics<SoundCues>().cued; }

inline void cueSound(engine::World& world, const SoundClip& clip, glm::vec3 at, float pitchSpread, float volume) {
  if (clip) soundCues(world).raise({clip, at, pitchSpread, volume});
}

}  // namespace audio
