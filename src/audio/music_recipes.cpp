// The two music loops: a calm arpeggio under the menu and a driving pulse
// in matches. Every note fades out inside its own length, so the loop point
// falls on silence.
#include "audio/sound_library.h"

namespace audio {

namespace {

constexpr Envelope kPluck{0.005f, 0.12f, 0.5f, 0.05f};
constexpr Envelope kPad{0.03f, 0.2f, 0.7f, 0.2f};
constexpr Envelope kTick{0.001f, 0.03f, 0.0f, 0.01f};

// Keys: 69 = A4; 12 keys to the octave.
Melody menuTrack() {
  // A minor, F, C, G: two beats each, as rising and falling arpeggios.
  Track lead{{Wave::Triangle, 0, 0, 0, kPluck, 0, 0.30f, 301},
             {{69, .5f}, {72, .5f}, {76, .5f}, {72, .5f}, {65, .5f}, {69, .5f}, {72, .5f}, {69, .5f},
              {67, .5f}, {72, .5f}, {76, .5f}, {72, .5f}, {67, .5f}, {71, .5f}, {74, .5f}, {71, .5f}}};
  Track bass{{Wave::Sine, 0, 0, 0, kPad, 0, 0.40f, 302}, {{45, 2}, {41, 2}, {48, 2}, {43, 2}}};
  return {100, {lead, bass}};
}

Melody matchTrack() {
  // E minor, C, D, B minor: a bass pulse on every half beat, a lead on top
  // and a tick on the off-beats.
  Track bass{{Wave::Saw, 0, 0, 0.05f, kPluck, 0, 0.30f, 311}, {}};
  for (int root : {40, 36, 38, 35})
    for (int i = 0; i < 8; ++i) bass.notes.push_back({i % 4 == 3 ? root + 12 : root, .5f});
  Track lead{{Wave::Square, 0, 0, 0, kPluck, 0, 0.16f, 312},
             {{76, 1}, {79, .5f}, {83, .5f}, {81, 1}, {79, 1},
              {76, 1}, {72, .5f}, {76, .5f}, {79, 2},
              {78, 1}, {81, .5f}, {78, .5f}, {74, 1}, {78, 1},
              {83, 1.5f}, {81, .5f}, {78, 1}, {kRest, 1}}};
  Track tick{{Wave::Noise, 0, 0, 0.5f, kTick, 0, 0.10f, 313}, {}};
  for (int i = 0; i < 16; ++i) {
    tick.notes.push_back({kRest, .5f});
    tick.notes.push_back({120, .5f});
  }
  return {140, {bass, lead, tick}};
}

}  // namespace

std::vector<SoundRecipe> musicRecipes() { return {{"music_menu", menuTrack()}, {"music_match", matchTrack()}}; }

}  // namespace audio
