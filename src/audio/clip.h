#pragma once
// A sound clip: mono samples in [-1, 1] at a sample rate. Clips are made at
// start-up by the synthesiser and handed to the audio server once.

#include <string>
#include <vector>

namespace audio {

constexpr int kDefaultSampleRate = 44100;

struct Clip {
  std::string name;
  int sampleRate = kDefaultSampleRate;
  std::vector<float> samples;

  // Seconds the clip lasts at pitch 1.
  float length() const {
    return sampleRate > 0 ? static_cast<float>(static_cast<double>(samples.size()) / sampleRate) : 0.0f;
  }
};

}  // namespace audio
