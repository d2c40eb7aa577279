/*
 * Simulates playback on a clock that moves only in advanceBackend. Starting a voice writes two
 * records: a log entry in played_, which outlasts the voice, and a live entry in voices_, from
 * which position, volume and finish are worked out. Stopping or finishing a voice removes only the
 * live entry.
 */
#include "audio/recording_server.h"

#include <algorithm>
#include <cmath>

namespace audio {

const RecordingAudioServer::Played* RecordingAudioServer::find(VoiceId voice) const {
  for (const Played& p : played_)
    if (p.voice == voice) return &p;
  return nullptr;
}

float RecordingAudioServer::heardVolume(VoiceId voice) const {
  auto it = voices_.find(voice.value);
  if (it == voices_.end() || finished(it->second)) return 0.0f;
  return it->second.volume * masterVolume();
}

bool RecordingAudioServer::finished(const Voice& v) const {
  // Pitch shortens the wait: a 2 s clip at pitch 2 is finished after 1 s. A loop runs until it is
  // stopped.
  return !v.loop && (now_ - v.startedAt) * v.pitch >= v.clipLength;
}

bool RecordingAudioServer::startVoice(VoiceId id, ClipId clip, const VoiceSettings& settings) {
  if (capacity_ > 0 && played_.size() >= capacity_) {
    // At capacity 5 the sixth start drops the 2 oldest entries; at capacity 1 the minimum of one
    // still makes room. Pointers from find() do not survive this.
    size_t drop = std::max<size_t>(capacity_ / 2, 1);
    played_.erase(played_.begin(), played_.begin() + static_cast<std::ptrdiff_t>(drop));
  }
  played_.push_back({id, clipName(clip), settings, now_});
  voices_[id.value] = {now_, clipLength(clip), settings.pitch, settings.volume, settings.loop};
  return true;
}

bool RecordingAudioServer::voicePlaying(VoiceId id) const {
  auto it = voices_.find(id.value);
  return it != voices_.end() && !finished(it->second);
}

float RecordingAudioServer::voiceSeconds(VoiceId id) const {
  auto it = voices_.find(id.value);
  if (it == voices_.end()) return 0.0f;
  const Voice& v = it->second;
  double seconds = (now_ - v.startedAt) * v.pitch;
  // A 2 s loop at pitch 1, started 5 s ago, reports 1 s.
  if (v.loop && v.clipLength > 0) seconds = std::fmod(seconds, v.clipLength);
  return static_cast<float>(seconds);
}

void RecordingAudioServer::setVoiceVolume(VoiceId id, float volume) {
  auto it = voices_.find(id.value);
  if (it != voices_.end()) it->second.volume = volume;
}

void RecordingAudioServer::advanceBackend(double seconds) {
  now_ += seconds;
  // playingCount() is the size of this map, so finished voices have to leave it here.
  std::erase_if(voices_, [&](const auto& entry) { return finished(entry.second); });
}

}  // namespace audio
