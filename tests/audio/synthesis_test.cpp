/*
 * Checks synthesized tones, melodies and the sound library by looking at their samples directly,
 * without an audio server. Pitch is judged by counting sign changes and clicks by the jump between
 * neighbouring samples. The first tests build their own tones, mostly through sweep; the later
 * ones go over the clips that the library produces.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "audio/melody.h"
#include "audio/sound_library.h"
#include "audio/tone.h"

namespace {

using audio::Clip;
using audio::Tone;
using audio::Wave;

constexpr int kRate = audio::kDefaultSampleRate;

// Counts sign changes between neighbours within [from, to), with zero taken as positive. Starting
// at from + 1 keeps the look back inside the range; to must not exceed the size.
int zeroCrossings(const std::vector<float>& s, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from + 1; i < to; ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
  return n;
}

// The largest jump between two neighbouring samples, or 0 when there are fewer than two.
float largestStep(const std::vector<float>& s) {
  float step = 0;
  for (size_t i = 1; i < s.size(); ++i) step = std::max(step, std::abs(s[i] - s[i - 1]));
  return step;
}

// A one-second tone that moves from one frequency to the other; the same value twice gives a
// steady tone.
Tone sweep(Wave wave, float fromHz, float toHz) {
  Tone t;
  t.wave = wave;
  t.startHz = fromHz;
  t.endHz = toHz;
  t.seconds = 1.0f;
  t.envelope = {0.005f, 0.0f, 1.0f, 0.005f};
  return t;
}

TEST(Synthesis, SameDescriptionSameSamplesAndTheSeedChangesNoise) {
  std::vector<Clip> a = audio::synthesizeLibrary();
  // The library is built a second time and compared exactly, so nothing may carry over from one
  // synthesis to the next.
  std::vector<Clip> b = audio::synthesizeLibrary();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].samples, b[i].samples) << a[i].name;

  Tone noisy = sweep(Wave::Sine, 440, 440);
  // Gives the sine a noise part, so that the seed has something to change.
  noisy.noiseMix = 0.5f;
  Tone reseeded = noisy;
  reseeded.seed = 2;
  EXPECT_NE(audio::synthesizeTone("a", noisy).samples, audio::synthesizeTone("b", reseeded).samples);
}

TEST(Synthesis, LengthsFollowTheDescription) {
  for (float seconds : {0.0f, 0.1f, 0.25f, 1.0f}) {
    Tone t = sweep(Wave::Square, 300, 300);
    t.seconds = seconds;
    Clip c = audio::synthesizeTone("t", t);
    // The count is rounded to the nearest sample, not cut off, and zero seconds must give an empty
    // clip.
    EXPECT_EQ(c.samples.size(), static_cast<size_t>(std::lround(seconds * kRate)));
    EXPECT_NEAR(c.length(), seconds, 1e-6);
  }
  // The longest part sets the length: the first has 1 + 2 + 1 = 4 beats with its rest counted, the
  // second only 2. At 120 beats a minute, 4 beats take 2 seconds.
  audio::Melody m{120, {{Tone{}, {{69, 1}, {audio::kRest, 2}, {72, 1}}}, {Tone{}, {{57, 2}}}}};
  EXPECT_FLOAT_EQ(audio::melodySeconds(m), 2.0f) << "four beats at 120 a minute";
  EXPECT_EQ(audio::synthesizeMelody("m", m).samples.size(), 2u * kRate);
}

TEST(Synthesis, EveryWaveStaysInRangeAndStartsAndEndsOnSilence) {
  for (Wave wave : {Wave::Sine, Wave::Square, Wave::Saw, Wave::Triangle, Wave::Noise}) {
    Tone loud = sweep(wave, 100, 3000);
    loud.volume = 3.0f;  // far too loud: clipped, never beyond full scale
    loud.noiseMix = 0.3f;
    loud.envelope = {};  // no ramps asked for: the shortest ramp still applies
    Clip c = audio::synthesizeTone("w", loud);
    SCOPED_TRACE(static_cast<int>(wave));
    EXPECT_TRUE(std::all_of(c.samples.begin(), c.samples.end(), [](float s) { return s >= -1 && s <= 1; }));
    EXPECT_EQ(c.samples.front(), 0.0f);
    EXPECT_EQ(c.samples.back(), 0.0f);
  }
}

TEST(Synthesis, SweepsChangeFrequency) {
  const size_t tenth = kRate / 10;
  for (Wave wave : {Wave::Sine, Wave::Square, Wave::Triangle}) {
    SCOPED_TRACE(static_cast<int>(wave));
    Clip rising = audio::synthesizeTone("up", sweep(wave, 200, 2000));
    Clip falling = audio::synthesizeTone("down", sweep(wave, 2000, 200));
    Clip steady = audio::synthesizeTone("flat", sweep(wave, 500, 500));
    const size_t n = rising.samples.size();
    int upFirst = zeroCrossings(rising.samples, 0, tenth);
    int upLast = zeroCrossings(rising.samples, n - tenth, n);
    // The sweep's ends are a factor of ten apart. Asking for five leaves room for the frequency
    // moving within each tenth of a second.
    EXPECT_GT(upLast, 5 * upFirst);
    EXPECT_GT(zeroCrossings(falling.samples, 0, tenth), 5 * zeroCrossings(falling.samples, n - tenth, n));
    // 500 Hz crosses zero twice a period: about 1000 times in the second.
    EXPECT_NEAR(zeroCrossings(steady.samples, 0, n), 1000, 4);
  }
}

TEST(Synthesis, KeysAreEqualTempered) {
  EXPECT_FLOAT_EQ(audio::keyHz(69), 440.0f);
  EXPECT_FLOAT_EQ(audio::keyHz(81), 880.0f);
  // Twelve keys double the frequency, so key 60, nine below 69, is 440 * 2^(-9/12), about 261.63
  // Hz.
  EXPECT_NEAR(audio::keyHz(60), 261.63f, 0.01f);
}

TEST(SoundLibrary, HoldsEveryNamedSound) {
  std::set<std::string> names;
  // insert reports false for a name already in the set, which is how a duplicate shows up.
  for (const auto& r : audio::soundLibrary()) EXPECT_TRUE(names.insert(r.name).second) << "twice: " << r.name;
  for (const char* name : {"shot0", "shot1", "shot2", "shot3", "shot4", "shot5", "shot6", "shot7", "shot8", "hit",
                           "explosion", "orb", "pickup", "music_menu", "music_match"})
    EXPECT_EQ(names.count(name), 1u) << name;
  // Together with the fifteen names found above, this total rules out any further sound: adding
  // one to the library means changing both the list and the number.
  EXPECT_EQ(names.size(), 15u);
}

TEST(SoundLibrary, ClipsAreShortSoundsAndShotsDiffer) {
  std::vector<Clip> clips = audio::synthesizeLibrary();
  std::vector<const Clip*> shots;
  for (const Clip& c : clips) {
    SCOPED_TRACE(c.name);
    bool music = c.name.starts_with("music_");
    // Music may last from 2 to 10 seconds, every other sound from 0.05 to 1.
    EXPECT_GT(c.length(), music ? 2.0f : 0.05f);
    EXPECT_LT(c.length(), music ? 10.0f : 1.0f);
    EXPECT_TRUE(std::all_of(c.samples.begin(), c.samples.end(), [](float s) { return s >= -1 && s <= 1; }));
    EXPECT_GT(*std::max_element(c.samples.begin(), c.samples.end()), 0.05f) << "audible";
    // The pointers refer into clips, which must not change while shots is in use.
    if (c.name.starts_with("shot")) shots.push_back(&c);
  }
  ASSERT_EQ(shots.size(), static_cast<size_t>(audio::kShotSoundCount));
  // Compares each pair once; nine shots make 36 pairs.
  for (size_t i = 0; i < shots.size(); ++i)
    for (size_t j = i + 1; j < shots.size(); ++j)
      EXPECT_NE(shots[i]->samples, shots[j]->samples) << shots[i]->name << " sounds like " << shots[j]->name;
}

TEST(SoundLibrary, MusicLoopsWithoutAClick) {
  for (const Clip& c : audio::synthesizeLibrary()) {
    if (!c.name.starts_with("music_")) continue;
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.samples.size(), 2u);
    // In a loop the last sample is followed by the first, so their difference is the jump heard at
    // the seam.
    float wrap = std::abs(c.samples.front() - c.samples.back());
    EXPECT_LT(wrap, 0.01f);
    EXPECT_LE(wrap, largestStep(c.samples)) << "the loop point jumps further than any step inside";
    // The ends are quiet, not just equal: no note is cut off at the loop.
    for (size_t i = 0; i < 16; ++i) {
      // Checks 16 samples inward from both ends at once: i counts from the front, size - 1 - i
      // from the back.
      EXPECT_LT(std::abs(c.samples[i]), 0.05f);
      EXPECT_LT(std::abs(c.samples[c.samples.size() - 1 - i]), 0.05f);
    }
  }
}

}  // namespace
