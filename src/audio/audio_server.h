#pragma once
// The audio server: the one place where sound is played. The game hands it
// clips once, then starts voices (a clip played once or looping, flat or at a
// point in the world, with a pitch and a volume), places the one listener and
// runs the one music voice. A backend does the playing: a sound device, or a
// recorder that only writes down what would be heard (headless runs, tests).
//
// Positions and directions use the engine's axes: +X right, +Y up, +Z forward.
//
// This class keeps the rules every backend shares (clip table, handle
// numbering, clamped values, how music behaves); the backend hooks below only
// move sound.

#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "audio/clip.h"
#include "audio/ids.h"

namespace audio {

struct VoiceSettings {
  bool positional = false;  // false: flat, heard the same wherever the listener is
  glm::vec3 position{0.0f};
  float pitch = 1.0f;  // playback speed: 2 sounds an octave up and lasts half as long
  float volume = 1.0f;
  bool loop = false;
  // Roll-off of positional voices: full volume up to nearDistance, then
  // falling as nearDistance / distance, no quieter than at farDistance.
  float nearDistance = 1.0f;
  float farDistance = 500.0f;
};

struct ListenerPose {
  glm::vec3 position{0.0f};
  glm::vec3 forward{0, 0, 1};
  glm::vec3 up{0, 1, 0};
};

// A pitch of zero or below would stop time for the voice; it is raised to this.
constexpr float kMinPitch = 0.01f;

class AudioServer {
 public:
  virtual ~AudioServer() = default;
  AudioServer() = default;
  AudioServer(const AudioServer&) = delete;
  AudioServer& operator=(const AudioServer&) = delete;

  // "recording" or "device".
  virtual std::string_view backendName() const = 0;

  // ---- clips: kept for the server's life ----
  // An empty handle when the clip has no sample rate.
  ClipId addClip(const Clip& clip);
  ClipId findClip(std::string_view name) const;  // the first clip of that name
  float clipLength(ClipId clip) const;           // seconds at pitch 1; 0 for an unknown clip
  const std::string& clipName(ClipId clip) const;

  // ---- voices ----
  // An empty handle when the clip is unknown or the backend has no voice free.
  VoiceId play(ClipId clip, const VoiceSettings& settings = {});
  void stop(VoiceId voice);
  // A one-shot plays until its clip's length / pitch has passed; a looping
  // voice until it is stopped.
  bool isPlaying(VoiceId voice) const;
  // Seconds into the clip (wrapping for a looping voice); 0 once stopped.
  float playbackSeconds(VoiceId voice) const;

  // ---- listener ----
  void setListener(const ListenerPose& pose);
  const ListenerPose& listener() const { return listener_; }
  // Scales everything heard, music included; raised to 0 when below.
  void setMasterVolume(float volume);
  float masterVolume() const { return masterVolume_; }

  // ---- music: one looping flat voice ----
  // A new clip stops the music; playMusic starts it again.
  void setMusicClip(ClipId clip);
  ClipId musicClip() const { return musicClip_; }
  void setMusicVolume(float volume);
  float musicVolume() const { return musicVolume_; }
  // Starts the music clip from its beginning, unless music is disabled or no clip is set.
  void playMusic();
  void stopMusic();
  // Disabling stops the music; enabling does not start it (playMusic does).
  void setMusicEnabled(bool enabled);
  bool musicEnabled() const { return musicEnabled_; }
  bool musicPlaying() const { return isPlaying(musicVoice_); }
  VoiceId musicVoice() const { return musicVoice_; }

  // Moves time on by seconds of real time (once a frame): the recorder ends
  // voices by it, a device frees the voices that finished.
  void advance(double seconds);

 protected:
  struct ClipInfo {
    std::string name;
    float length = 0;
  };
  const ClipInfo* clipInfo(ClipId clip) const;

 private:
  // Backend hooks. Values arrive checked: known clips, clamped pitch and volumes.
  virtual void uploadClip(ClipId id, const Clip& clip) = 0;
  virtual bool startVoice(VoiceId id, ClipId clip, const VoiceSettings& settings) = 0;
  virtual void stopVoice(VoiceId id) = 0;
  virtual bool voicePlaying(VoiceId id) const = 0;
  virtual float voiceSeconds(VoiceId id) const = 0;
  virtual void setVoiceVolume(VoiceId id, float volume) = 0;
  virtual void applyListener(const ListenerPose& pose) = 0;
  virtual void applyMasterVolume(float volume) = 0;
  virtual void advanceBackend(double seconds) = 0;

  std::vector<ClipInfo> clips_;  // clip id n is clips_[n - 1]
  uint32_t lastVoice_ = 0;
  ListenerPose listener_;
  float masterVolume_ = 1.0f;
  ClipId musicClip_;
  VoiceId musicVoice_;
  float musicVolume_ = 1.0f;
  bool musicEnabled_ = true;
};

}  // namespace audio
