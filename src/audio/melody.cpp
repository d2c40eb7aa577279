/*
 * Renders tracks of notes into one sample buffer. The longest track sets the buffer's size; then
 * each track walks its notes with a running beat position, turns beats into sample ranges and has
 * addTone mix its instrument into each range. Tracks add onto one another, so the limit to [-1, 1]
 * is applied last, to the sum.
 */
#include "audio/melody.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

constexpr float kSemitonesPerOctave = 12.0f;
constexpr float kHzA4 = 440.0f;

float trackBeats(const Track& track) {
  float beats = 0;
  for (const Note& note : track.notes) beats += std::max(note.beats, 0.0f);
  return beats;
}

float melodyBeats(const Melody& melody) {
  float beats = 0;
  for (const Track& track : melody.tracks) beats = std::max(beats, trackBeats(track));
  return beats;
}

// Tempos below 1 count as 1, so zero cannot divide; at 120 a beat lasts 0.5 s.
float secondsPerBeat(const Melody& melody) { return 60.0f / std::max(melody.beatsPerMinute, 1.0f); }

// Note edges fall on whole samples counted from the clip's start, so
// rounding never drifts along a track.
size_t sampleAt(float beats, double samplesPerBeat) {
  return static_cast<size_t>(std::llround(beats * samplesPerBeat));
}

void addTrack(const Track& track, double samplesPerBeat, int sampleRate, std::vector<float>& out) {
  float beat = 0;
  for (const Note& note : track.notes) {
    float length = std::max(note.beats, 0.0f);
    // With 24000 samples per beat, a half-beat note at beat 1 fills samples 24000 to 35999. Its
    // end is computed like the next note's start, so neighbours leave no gap.
    size_t from = std::min(sampleAt(beat, samplesPerBeat), out.size());
    size_t to = std::min(sampleAt(beat + length, samplesPerBeat), out.size());
    // Rests take up time too, so the position moves on before the skip below.
    beat += length;
    if (note.key == kRest || to <= from) continue;
    Tone tone = track.instrument;
    tone.startHz = tone.endHz = keyHz(note.key);
    addTone(tone, sampleRate, std::span<float>(out).subspan(from, to - from));
  }
}

}  // namespace

// Twelve keys double the frequency: key 81 gives 880 Hz, key 57 gives 220 Hz.
float keyHz(int key) { return kHzA4 * std::exp2(static_cast<float>(key - kKeyA4) / kSemitonesPerOctave); }

float melodySeconds(const Melody& melody) { return melodyBeats(melody) * secondsPerBeat(melody); }

Clip synthesizeMelody(std::string name, const Melody& melody, int sampleRate) {
  Clip clip{std::move(name), sampleRate, {}};
  if (sampleRate <= 0) return clip;
  const double samplesPerBeat = static_cast<double>(secondsPerBeat(melody)) * sampleRate;
  clip.samples.assign(sampleAt(melodyBeats(melody), samplesPerBeat), 0.0f);
  for (const Track& track : melody.tracks) addTrack(track, samplesPerBeat, sampleRate, clip.samples);
  for (float& s : clip.samples) s = std::clamp(s, -1.0f, 1.0f);
  return clip;
}

}  // namespace audio
