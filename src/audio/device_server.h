#pragma once
// The backend that plays through OpenAL Soft. It opens an output device (or,
// for tests, a loopback device that mixes into memory only when advanced, so
// its output is the same on every machine). OpenAL types stay in the .cpp.
//
// One voice is one OpenAL source; sources are reused once their voice ends.
// The engine's axes are left-handed and OpenAL's right-handed, so every
// position and direction crosses over with z mirrored: +X stays on the right.

#include <memory>
#include <string>
#include <vector>

#include "audio/audio_server.h"

namespace audio {

namespace detail {
struct DeviceState;
}

class DeviceAudioServer : public AudioServer {
 public:
  // Voices that can sound at once; a voice asked for beyond them is not started.
  static constexpr int kMaxVoices = 64;

  // Opens the named output device ("" for the system's default). Null, with
  // the reason in whyNot, when it does not open.
  static std::unique_ptr<DeviceAudioServer> open(const std::string& deviceName, std::string& whyNot);
  // A device that plays into memory: advance() mixes that many seconds of
  // stereo frames, which mixed() then holds (left, right, left, ...).
  static std::unique_ptr<DeviceAudioServer> openLoopback(int sampleRate, std::string& whyNot);
  ~DeviceAudioServer() override;

  std::string_view backendName() const override { return "device"; }
  const std::vector<float>& mixed() const;
  // Voices holding a source (playing, or ended and not yet freed by advance()).
  size_t voiceCount() const;

 private:
  explicit DeviceAudioServer(std::unique_ptr<detail::DeviceState> state);

  void uploadClip(ClipId id, const Clip& clip) override;
  bool startVoice(VoiceId id, ClipId clip, const VoiceSettings& settings) override;
  void stopVoice(VoiceId id) override;
  bool voicePlaying(VoiceId id) const override;
  float voiceSeconds(VoiceId id) const override;
  void setVoiceVolume(VoiceId id, float volume) override;
  void applyListener(const ListenerPose& pose) override;
  void applyMasterVolume(float volume) override;
  void advanceBackend(double seconds) override;

  std::unique_ptr<detail::DeviceState> state_;
};

}  // namespace audio
