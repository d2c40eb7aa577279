/*
 * Renders a tone sample by sample as waveform, optional white noise, envelope and volume. addTone
 * mixes into the span it is given, and the span's length, not the tone's seconds, sets the
 * duration, which lets melodies use it for each note. It does not clamp, since tones may be
 * layered; synthesizeTone sizes a buffer from the seconds, calls it and clamps the result.
 */
#include "audio/tone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace audio {

namespace {

// A small seeded generator (xorshift): fast, and the same on every machine.
class Noise {
 public:
  // Xorshift can never leave state 0, so a zero seed is swapped for a fixed nonzero one.
  explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  float next() {  // in [-1, 1)
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // The upper 24 bits fit a float exactly: 0 maps to -1, 8388608 to 0, and the largest value
    // stays just below 1.
    return static_cast<float>(state_ >> 8) * (2.0f / 16777216.0f) - 1.0f;
  }

 private:
  uint32_t state_;
};

size_t rampSamples(float seconds, int sampleRate) {
  float s = std::max(seconds, kMinRampSeconds);
  return std::max<size_t>(1, static_cast<size_t>(std::lround(s * sampleRate)));
}

// The envelope's level at every sample of a tone n samples long.
class EnvelopeShape {
 public:
  EnvelopeShape(const Envelope& e, int sampleRate, size_t n)
      : attack_(rampSamples(e.attack, sampleRate)),
        decay_(static_cast<size_t>(std::lround(std::max(e.decay, 0.0f) * sampleRate))),
        release_(rampSamples(e.release, sampleRate)),
        sustain_(std::clamp(e.sustain, 0.0f, 1.0f)),
        n_(n) {}

  // Needs i < n_, or the distance from the end wraps around.
  float at(size_t i) const {
    float level = sustain_;
    if (i < attack_) {
      level = static_cast<float>(i) / static_cast<float>(attack_);
    } else if (i - attack_ < decay_) {
      // With sustain 0.5, halfway through the decay the level is 1 - 0.5 * 0.5 = 0.75.
      level = 1.0f - (1.0f - sustain_) * static_cast<float>(i - attack_) / static_cast<float>(decay_);
    }
    size_t fromEnd = n_ - 1 - i;  // 0 on the last sample, which is therefore silent
    // Release scales whatever level was reached, so a tone that ends during its attack still fades
    // to silence. With a release of 100 samples, the one 50 before the last is halved.
    if (fromEnd < release_) level *= static_cast<float>(fromEnd) / static_cast<float>(release_);
    return level;
  }

 private:
  size_t attack_, decay_, release_;
  float sustain_;
  size_t n_;
};

float waveAt(Wave wave, float phase, float held) {
  switch (wave) {
    case Wave::Sine: return std::sin(2.0f * std::numbers::pi_v<float> * phase);
    case Wave::Square: return phase < 0.5f ? 1.0f : -1.0f;
    case Wave::Saw: return 2.0f * phase - 1.0f;
    // Starts at 0, peaks at phase 0.25, crosses 0 at 0.5 and bottoms out at 0.75.
    case Wave::Triangle: return phase < 0.25f ? 4.0f * phase : phase < 0.75f ? 2.0f - 4.0f * phase : 4.0f * phase - 4.0f;
    case Wave::Noise: return held;
  }
  return 0.0f;
}

}  // namespace

void addTone(const Tone& tone, int sampleRate, std::span<float> out) {
  const size_t n = out.size();
  if (n == 0 || sampleRate <= 0) return;
  const EnvelopeShape envelope(tone.envelope, sampleRate, n);
  const double startHz = std::max(tone.startHz, 0.0f);
  const double endHz = std::max(tone.endHz, 0.0f);
  // An even glide in pitch is a constant factor per sample; from or to 0 Hz it can only be linear.
  const bool geometric = startHz > 0 && endHz > 0;
  // n samples have n - 1 steps between them, so the last one lands on endHz; a single sample would
  // otherwise divide by zero.
  const double steps = n > 1 ? static_cast<double>(n - 1) : 1.0;
  // From 440 to 880 Hz over 13 samples, each of the 12 steps multiplies by 2^(1/12), one semitone.
  const double factor = geometric ? std::pow(endHz / startHz, 1.0 / steps) : 1.0;
  const double increment = geometric ? 0.0 : (endHz - startHz) / steps;
  const float mix = std::clamp(tone.noiseMix, 0.0f, 1.0f);

  // Separate generators keep the held levels the same whether or not white noise is mixed in.
  Noise held(tone.seed), white(tone.seed * 2654435761u + 1);
  float heldValue = held.next();
  double hz = startHz, phase = 0;
  for (size_t i = 0; i < n; ++i) {
    float value = waveAt(tone.wave, static_cast<float>(phase), heldValue);
    if (mix > 0) value = (1.0f - mix) * value + mix * white.next();
    out[i] += tone.volume * envelope.at(i) * value;
    const bool firstHalf = phase < 0.5;
    phase += hz / sampleRate;
    phase -= std::floor(phase);
    // Passing 0.5 or wrapping at 1 switches halves and draws a new level; at 100 Hz that is about
    // every 5 ms.
    if (firstHalf != (phase < 0.5)) heldValue = held.next();
    hz = geometric ? hz * factor : hz + increment;
  }
}

Clip synthesizeTone(std::string name, const Tone& tone, int sampleRate) {
  Clip clip{std::move(name), sampleRate, {}};
  if (sampleRate <= 0) return clip;
  clip.samples.assign(static_cast<size_t>(std::lround(std::max(tone.seconds, 0.0f) * sampleRate)), 0.0f);
  addTone(tone, sampleRate, clip.samples);
  for (float& s : clip.samples) s = std::clamp(s, -1.0f, 1.0f);
  return clip;
}

}  // namespace audio
