#include "audio/sound_library.h"

#include <map>
#include <mutex>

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

// A memo, like the navigation's mesh library: what it holds is the same for
// every world, so no run depends on which world made it first.
const std::vector<Clip>& synthesizedLibrary(int sampleRate) {
  static std::mutex guard;
  static std::map<int, const std::vector<Clip>> made;  // nodes never move or change once in
  std::lock_guard<std::mutex> lock(guard);
  auto it = made.find(sampleRate);
  if (it == made.end()) it = made.emplace(sampleRate, synthesizeLibrary(sampleRate)).first;
  return it->second;
}

void loadSoundLibrary(AudioServer& server, int sampleRate) {
  for (const Clip& clip : synthesizedLibrary(sampleRate)) server.addClip(clip);
}

}  // namespace audio
