#pragma once
// A named description of one clip: a tone for effects, a melody for music.

#include <string>
#include <variant>

#include "audio/clip.h"
#include "audio/melody.h"
#include "audio/tone.h"

namespace audio {

struct SoundRecipe {
  std::string name;
  std::variant<Tone, Melody> sound;
};

Clip synthesize(const SoundRecipe& recipe, int sampleRate = kDefaultSampleRate);

}  // namespace audio
