/*
 * Keeps the clip table, clamps what callers pass in and numbers the voices, then leaves the
 * sounding to the backend through the private virtual hooks. A clip has to be added before play()
 * accepts its handle. Music is an ordinary voice whose handle is remembered, so it runs through
 * the same play() and stop() as other voices.
 */
#include "audio/audio_server.h"

#include <algorithm>

namespace audio {

namespace {

// clipName() returns a reference, so its answer for an unknown clip must outlive the call.
const std::string kNoName;

float clampVolume(float volume) { return std::max(volume, 0.0f); }

VoiceSettings checked(VoiceSettings s) {
  s.pitch = std::max(s.pitch, kMinPitch);
  s.volume = clampVolume(s.volume);
  s.nearDistance = std::max(s.nearDistance, 0.0f);
  // Compares with the near distance already raised: near -2 and far -5 become 0 and 0.
  s.farDistance = std::max(s.farDistance, s.nearDistance);
  return s;
}

}  // namespace

ClipId AudioServer::addClip(const Clip& clip) {
  if (clip.sampleRate <= 0) return {};
  clips_.push_back({clip.name, clip.length()});
  // Taken after the push, so the first clip gets 1 and 0 stays the empty handle.
  ClipId id{static_cast<uint32_t>(clips_.size())};
  uploadClip(id, clip);
  return id;
}

ClipId AudioServer::findClip(std::string_view name) const {
  for (size_t i = 0; i < clips_.size(); ++i)
    if (clips_[i].name == name) return ClipId{static_cast<uint32_t>(i + 1)};
  return {};
}

const AudioServer::ClipInfo* AudioServer::clipInfo(ClipId clip) const {
  // With two clips, 3 is refused; 0 must be too, since value - 1 would wrap around.
  if (!clip || clip.value > clips_.size()) return nullptr;
  return &clips_[clip.value - 1];
}

float AudioServer::clipLength(ClipId clip) const {
  const ClipInfo* info = clipInfo(clip);
  return info ? info->length : 0.0f;
}

const std::string& AudioServer::clipName(ClipId clip) const {
  const ClipInfo* info = clipInfo(clip);
  return info ? info->name : kNoName;
}

VoiceId AudioServer::play(ClipId clip, const VoiceSettings& settings) {
  if (!clipInfo(clip)) return {};
  // A refused start still uses up its number: if 5 fails, the next voice is 6.
  VoiceId id{++lastVoice_};
  if (!startVoice(id, clip, checked(settings))) return {};
  return id;
}

void AudioServer::stop(VoiceId voice) {
  if (voice) stopVoice(voice);
}

bool AudioServer::isPlaying(VoiceId voice) const { return voice && voicePlaying(voice); }

float AudioServer::playbackSeconds(VoiceId voice) const { return isPlaying(voice) ? voiceSeconds(voice) : 0.0f; }

void AudioServer::setListener(const ListenerPose& pose) {
  listener_ = pose;
  applyListener(pose);
}

void AudioServer::setMasterVolume(float volume) {
  masterVolume_ = clampVolume(volume);
  applyMasterVolume(masterVolume_);
}

void AudioServer::setMusicClip(ClipId clip) {
  stopMusic();
  musicClip_ = clip;
}

void AudioServer::setMusicVolume(float volume) {
  musicVolume_ = clampVolume(volume);
  if (isPlaying(musicVoice_)) setVoiceVolume(musicVoice_, musicVolume_);
}

void AudioServer::playMusic() {
  // Must come before the handle is overwritten, or the old looping voice could no longer be
  // stopped through it.
  stopMusic();
  if (!musicEnabled_ || !musicClip_) return;
  VoiceSettings loop;
  loop.volume = musicVolume_;
  loop.loop = true;
  musicVoice_ = play(musicClip_, loop);
}

void AudioServer::stopMusic() {
  stop(musicVoice_);
  musicVoice_ = {};
}

void AudioServer::setMusicEnabled(bool enabled) {
  musicEnabled_ = enabled;
  if (!enabled) stopMusic();
}

// Negative time counts as 0, so the backend is not asked to run backwards.
void AudioServer::advance(double seconds) { advanceBackend(std::max(seconds, 0.0)); }

}  // namespace audio
