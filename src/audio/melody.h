#pragma once
// Music as notes: tracks of notes played together, each track with its own
// tone as instrument. Every note starts and ends on silence and the clip
// lasts exactly the longest track, so the clip loops without a click.

#include <string>
#include <vector>

#include "audio/clip.h"
#include "audio/tone.h"

namespace audio {

constexpr int kRest = -1;
constexpr int kKeyA4 = 69;  // key numbers count semitones; key 69 sounds at 440 Hz

struct Note {
  int key = kRest;
  float beats = 1.0f;
};

struct Track {
  Tone instrument;  // its wave, envelope, noise and volume; frequency and length come from each note
  std::vector<Note> notes;
};

struct Melody {
  float beatsPerMinute = 120.0f;
  std::vector<Track> tracks;
};

float keyHz(int key);
float melodySeconds(const Melody& melody);

Clip synthesizeMelody(std::string name, const Melody& melody, int sampleRate = kDefaultSampleRate);

}  // namespace audio
