#pragma once
// The backend of headless runs and tests: plays nothing, writes down every
// voice that was started (clip, where, how) and keeps time by advance(), so
// a one-shot reports finished once its clip length / pitch has passed.

#include <string>
#include <unordered_map>
#include <vector>

#include "audio/audio_server.h"

namespace audio {

class RecordingAudioServer : public AudioServer {
 public:
  struct Played {
    VoiceId voice;
    std::string clip;
    VoiceSettings settings;  // as the voice got them: pitch and volumes clamped
    double startedAt = 0;    // on the recorder's clock
  };

  std::string_view backendName() const override { return "recording"; }

  // Every voice started, oldest first (the oldest half goes when capacity is reached).
  const std::vector<Played>& played() const { return played_; }
  const Played* find(VoiceId voice) const;
  void clearPlayed() { played_.clear(); }
  void setCapacity(size_t capacity) { capacity_ = capacity; }

  // Seconds advanced since the server was made.
  double now() const { return now_; }
  size_t playingCount() const { return voices_.size(); }
  // How loud a playing voice reaches the listener before distance: its own
  // volume times the master volume; 0 when it is not playing.
  float heardVolume(VoiceId voice) const;

 private:
  struct Voice {
    double startedAt = 0;
    double clipLength = 0;
    float pitch = 1;
    float volume = 1;
    bool loop = false;
  };
  bool finished(const Voice& v) const;

  void uploadClip(ClipId, const Clip&) override {}
  bool startVoice(VoiceId id, ClipId clip, const VoiceSettings& settings) override;
  void stopVoice(VoiceId id) override { voices_.erase(id.value); }
  bool voicePlaying(VoiceId id) const override;
  float voiceSeconds(VoiceId id) const override;
  void setVoiceVolume(VoiceId id, float volume) override;
  void applyListener(const ListenerPose&) override {}
  void applyMasterVolume(float) override {}
  void advanceBackend(double seconds) override;

  std::vector<Played> played_;
  size_t capacity_ = 100000;
  std::unordered_map<uint32_t, Voice> voices_;
  double now_ = 0;
};

}  // namespace audio
