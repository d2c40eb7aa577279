#pragma once
// The game's sounds, described here and synthesised at start-up: one shot
// sound per projectile kind ("shot0" .. "shot8"), "hit", "explosion", "orb",
// "pickup", and the looping tracks "music_menu" and "music_match".

#include <string>
#include <vector>

#include "audio/audio_server.h"
#include "audio/recipe.h"

namespace audio {

constexpr int kShotSoundCount = 9;

std::string shotSoundName(int kind);  // "shot<kind>"

std::vector<SoundRecipe> effectRecipes();
std::vector<SoundRecipe> musicRecipes();
std::vector<SoundRecipe> soundLibrary();  // effects, then music

std::vector<Clip> synthesizeLibrary(int sampleRate = kDefaultSampleRate);
// The library as synthesised once in this process at that rate: every world
// sounds the same, so it is made once and only copied into each world's
// server. Safe from several threads; never changed once made.
const std::vector<Clip>& synthesizedLibrary(int sampleRate = kDefaultSampleRate);
// Loads the library into the server; its clips are then found by name.
void loadSoundLibrary(AudioServer& server, int sampleRate = kDefaultSampleRate);

}  // namespace audio
