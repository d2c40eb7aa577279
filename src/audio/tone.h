#pragma once
// Sounds described in a few numbers and synthesised at start-up, so the game
// ships no sound files. A tone is one waveform sweeping from a start to an
// end frequency under an envelope, optionally roughened with noise. Same
// description, same samples: the noise is seeded.

#include <cstdint>
#include <span>
#include <string>

#include "audio/clip.h"

namespace audio {

enum class Wave {
  Sine,
  Square,
  Saw,
  Triangle,
  Noise  // random steps twice per period: the frequency sets how dark it rumbles
};

// Rise from silence over attack, fall to sustain over decay, hold, and fall
// to silence over the last release seconds. sustain 0 and a long decay make a
// plain attack/decay shape.
struct Envelope {
  float attack = 0.005f;
  float decay = 0.0f;
  float sustain = 1.0f;
  float release = 0.02f;
};

struct Tone {
  Wave wave = Wave::Sine;
  float startHz = 440.0f;
  float endHz = 440.0f;   // the frequency glides evenly in pitch from start to end
  float noiseMix = 0.0f;  // 0 the pure wave ... 1 white noise only
  Envelope envelope;
  float seconds = 0.2f;
  float volume = 0.8f;
  uint32_t seed = 1;
};

// Every tone starts and ends on silence: ramps are never shorter than this,
// so nothing clicks whatever the envelope says.
constexpr float kMinRampSeconds = 0.002f;

// Adds the tone to out, stretched over all of out's samples.
void addTone(const Tone& tone, int sampleRate, std::span<float> out);

Clip synthesizeTone(std::string name, const Tone& tone, int sampleRate = kDefaultSampleRate);

}  // namespace audio
