/*
 * Renders a recipe by what its variant holds: a tone through synthesizeTone, otherwise a melody
 * through synthesizeMelody.
 */
#include "audio/recipe.h"

namespace audio {

Clip synthesize(const SoundRecipe& recipe, int sampleRate) {
  if (const Tone* tone = std::get_if<Tone>(&recipe.sound)) return synthesizeTone(recipe.name, *tone, sampleRate);
  return synthesizeMelody(recipe.name, std::get<Melody>(recipe.sound), sampleRate);
}

}  // namespace audio
