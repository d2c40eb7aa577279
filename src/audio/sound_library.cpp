/*
 * Gathers the recipes, renders each into a clip and moves the clips into a server, keeping effects
 * ahead of music all the way.
 */
#include "audio/sound_library.h"

namespace audio {

std::string shotSoundName(int kind) { return "shot" + std::to_string(kind); }

std::vector<SoundRecipe> soundLibrary() {
  std::vector<SoundRecipe> all = effectRecipes();
  // The loop keeps the returned vector alive, so its recipes can be moved out rather than copied.
  for (SoundRecipe& music : musicRecipes()) all.push_back(std::move(music));
  return all;
}

std::vector<Clip> synthesizeLibrary(int sampleRate) {
  std::vector<Clip> clips;
  for (const SoundRecipe& recipe : soundLibrary()) clips.push_back(synthesize(recipe, sampleRate));
  return clips;
}

void loadSoundLibrary(AudioServer& server, int sampleRate) {
  for (Clip& clip : synthesizeLibrary(sampleRate)) server.addClip(std::move(clip));
}

}  // namespace audio
