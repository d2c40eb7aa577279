// Clips, voices and the listener of the device backend.
#include "audio/device_server.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "audio/device_state.h"

namespace audio {

namespace {

// The engine's axes are left-handed, OpenAL's right-handed.
glm::vec3 toOpenAl(glm::vec3 v) { return {v.x, v.y, -v.z}; }

// Clamping comes first so that the result fits 16 bits: 1.5 is cut to 1 and gives 32767, -1 gives
// -32767, and 0.5 gives 16384.
std::vector<int16_t> toPcm16(const std::vector<float>& samples) {
  std::vector<int16_t> pcm(samples.size());
  for (size_t i = 0; i < samples.size(); ++i)
    pcm[i] = static_cast<int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
  return pcm;
}

// Sources are reused, so both branches set the relative flag, the position and the roll-off. A
// flat voice may keep the distances of an earlier one, which have no effect at zero roll-off.
void placeSource(ALuint source, const VoiceSettings& s) {
  if (s.positional) {
    glm::vec3 p = toOpenAl(s.position);
    alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
    alSource3f(source, AL_POSITION, p.x, p.y, p.z);
    alSourcef(source, AL_REFERENCE_DISTANCE, s.nearDistance);
    alSourcef(source, AL_MAX_DISTANCE, s.farDistance);
    alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
  } else {
    // On the listener itself and with no roll-off: heard the same everywhere.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0, 0, 0);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
  }
}

}  // namespace

const std::vector<float>& DeviceAudioServer::mixed() const { return state_->mixed; }

size_t DeviceAudioServer::voiceCount() const { return state_->voices.size(); }

void DeviceAudioServer::uploadClip(ClipId id, const Clip& clip) {
  state_->makeCurrent();
  // Only ever grows the table; new slots hold 0, which startVoice takes as no buffer.
  state_->buffers.resize(std::max<size_t>(state_->buffers.size(), id.value), 0);
  std::vector<int16_t> pcm = toPcm16(clip.samples);
  ALuint buffer = 0;
  // Clears any older error, so that the check below reports on this upload alone.
  alGetError();
  alGenBuffers(1, &buffer);
  alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)),
               clip.sampleRate);
  if (alGetError() != AL_NO_ERROR) {
    if (buffer) alDeleteBuffers(1, &buffer);
    buffer = 0;  // the clip stays silent: its voices are not started
  }
  state_->buffers[id.value - 1] = buffer;
}

// Takes a freed source if there is one, else makes a new one while under the limit. False makes
// play() return an empty handle.
bool DeviceAudioServer::startVoice(VoiceId id, ClipId clip, const VoiceSettings& settings) {
  detail::DeviceState& s = *state_;
  s.makeCurrent();
  ALuint buffer = clip.value <= s.buffers.size() ? s.buffers[clip.value - 1] : 0;
  if (!buffer) return false;
  ALuint source = 0;
  // sourceCount covers idle sources too and is not lowered, so playing and idle ones together stay
  // within kMaxVoices.
  if (!s.freeSources.empty()) {
    source = s.freeSources.back();
    s.freeSources.pop_back();
  } else if (s.sourceCount < kMaxVoices) {
    alGetError();
    alGenSources(1, &source);
    // OpenAL may run out of sources before the limit is reached; the count then stays as it was.
    if (alGetError() != AL_NO_ERROR) return false;
    ++s.sourceCount;
  } else {
    return false;
  }
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
  alSourcef(source, AL_PITCH, settings.pitch);
  alSourcef(source, AL_GAIN, settings.volume);
  alSourcei(source, AL_LOOPING, settings.loop ? AL_TRUE : AL_FALSE);
  placeSource(source, settings);
  alSourcePlay(source);
  s.voices[id.value] = source;
  return true;
}

// A voice that was already freed, or never started, is no longer in the map and is left alone.
void DeviceAudioServer::stopVoice(VoiceId id) {
  detail::DeviceState& s = *state_;
  auto it = s.voices.find(id.value);
  if (it == s.voices.end()) return;
  s.makeCurrent();
  alSourceStop(it->second);
  // Detaches the clip, so the idle source holds no buffer until startVoice gives it one.
  alSourcei(it->second, AL_BUFFER, 0);
  s.freeSources.push_back(it->second);
  s.voices.erase(it);
}

// A finished voice stays in the map until the next advance, so finding it is not enough and the
// source itself is asked.
bool DeviceAudioServer::voicePlaying(VoiceId id) const {
  auto it = state_->voices.find(id.value);
  if (it == state_->voices.end()) return false;
  state_->makeCurrent();
  ALint playing = AL_STOPPED;
  alGetSourcei(it->second, AL_SOURCE_STATE, &playing);
  return playing == AL_PLAYING;
}

// The offset counts seconds of the clip, not of real time: at pitch 2, one second of playing moves
// it by two.
float DeviceAudioServer::voiceSeconds(VoiceId id) const {
  auto it = state_->voices.find(id.value);
  if (it == state_->voices.end()) return 0.0f;
  state_->makeCurrent();
  ALfloat seconds = 0;
  alGetSourcef(it->second, AL_SEC_OFFSET, &seconds);
  return seconds;
}

void DeviceAudioServer::setVoiceVolume(VoiceId id, float volume) {
  auto it = state_->voices.find(id.value);
  if (it == state_->voices.end()) return;
  state_->makeCurrent();
  alSourcef(it->second, AL_GAIN, volume);
}

void DeviceAudioServer::applyListener(const ListenerPose& pose) {
  state_->makeCurrent();
  glm::vec3 p = toOpenAl(pose.position);
  glm::vec3 at = toOpenAl(pose.forward);
  glm::vec3 up = toOpenAl(pose.up);
  // OpenAL reads six floats here, the forward direction first and then up.
  const ALfloat orientation[] = {at.x, at.y, at.z, up.x, up.y, up.z};
  alListener3f(AL_POSITION, p.x, p.y, p.z);
  alListenerfv(AL_ORIENTATION, orientation);
}

void DeviceAudioServer::applyMasterVolume(float volume) {
  state_->makeCurrent();
  alListenerf(AL_GAIN, volume);
}

void DeviceAudioServer::advanceBackend(double seconds) {
  detail::DeviceState& s = *state_;
  s.makeCurrent();
  // Only mixing moves a loopback device's time on, so it comes before the sweep below, which can
  // then free voices that ended in this very mix.
  if (s.render) {
    s.pendingFrames += seconds * s.sampleRate;
    auto frames = static_cast<ALCsizei>(s.pendingFrames);
    // Carries the fraction over so that no time is lost: at 44100 Hz, steps of 0.125 s are 5512.5
    // frames each, so the first mixes 5512 and the second 5513.
    s.pendingFrames -= frames;
    // Two floats per frame, left and right. The previous mix is replaced, and a step too short for
    // a whole frame leaves it empty.
    s.mixed.assign(static_cast<size_t>(frames) * 2, 0.0f);
    if (frames > 0) s.render(s.device, s.mixed.data(), frames);
  }
  // Voices that ended give their sources back.
  for (auto it = s.voices.begin(); it != s.voices.end();) {
    ALint state = AL_STOPPED;
    alGetSourcei(it->second, AL_SOURCE_STATE, &state);
    // A looping source does not reach this state by itself, so it keeps its place until stopVoice.
    if (state == AL_STOPPED) {
      alSourcei(it->second, AL_BUFFER, 0);
      s.freeSources.push_back(it->second);
      // erase returns the next entry, so the loop advances by itself only in the other branch.
      it = s.voices.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace audio
