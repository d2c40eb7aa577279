// The effect sounds. Each shot has its own character so that a player can
// tell by ear what is flying: bright blips for the two barrels, a hiss for
// rockets, a crackle for lightning, deep or rising tones for the heavy kinds.
#include "audio/sound_library.h"

namespace audio {

namespace {

// Sharp start, fading to nothing over the decay: the shape of most impacts.
constexpr Envelope percussive(float decay) { return {0.002f, decay, 0.0f, 0.01f}; }

std::vector<Tone> shotTones() {
  return {
      // 0, 1: the normal shots of the two barrels, a pair a fifth apart
      {Wave::Square, 880, 330, 0.15f, percussive(0.09f), 0.10f, 0.40f, 101},
      {Wave::Square, 660, 250, 0.15f, percussive(0.09f), 0.10f, 0.40f, 102},
      // 2: rocket, a falling hiss
      {Wave::Saw, 220, 90, 0.60f, {0.02f, 0.10f, 0.5f, 0.25f}, 0.45f, 0.50f, 103},
      // 3: lightning, a crackling zap
      {Wave::Square, 2400, 600, 0.50f, percussive(0.2f), 0.22f, 0.40f, 104},
      // 4: red matter, a deep drop
      {Wave::Sine, 160, 50, 0.10f, {0.01f, 0.30f, 0.3f, 0.15f}, 0.50f, 0.80f, 105},
      // 5: sonic wave, a rising sweep
      {Wave::Sine, 300, 1200, 0.00f, {0.03f, 0.0f, 1.0f, 0.10f}, 0.35f, 0.60f, 106},
      // 6: railgun, a hard falling crack
      {Wave::Saw, 1800, 200, 0.15f, percussive(0.28f), 0.30f, 0.50f, 107},
      // 7: plasma, a soft wobble up
      {Wave::Triangle, 600, 900, 0.05f, {0.01f, 0.10f, 0.6f, 0.10f}, 0.25f, 0.60f, 108},
      // 8: thunder, a rumble falling away
      {Wave::Noise, 400, 60, 0.20f, percussive(0.55f), 0.60f, 0.70f, 109},
  };
}

}  // namespace

std::vector<SoundRecipe> effectRecipes() {
  std::vector<SoundRecipe> recipes;
  std::vector<Tone> shots = shotTones();
  for (int kind = 0; kind < kShotSoundCount; ++kind) recipes.push_back({shotSoundName(kind), shots[kind]});
  recipes.push_back({"hit", Tone{Wave::Square, 300, 120, 0.40f, percussive(0.11f), 0.12f, 0.60f, 201}});
  recipes.push_back({"explosion", Tone{Wave::Noise, 1200, 40, 0.30f, percussive(0.85f), 0.90f, 0.90f, 202}});
  recipes.push_back({"orb", Tone{Wave::Sine, 880, 1760, 0.0f, {0.005f, 0.10f, 0.3f, 0.04f}, 0.15f, 0.50f, 203}});
  recipes.push_back({"pickup", Tone{Wave::Triangle, 523, 1046, 0.0f, {0.01f, 0.0f, 1.0f, 0.10f}, 0.30f, 0.60f, 204}});
  return recipes;
}

}  // namespace audio
