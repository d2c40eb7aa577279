#pragma once
// The audio server of one world, for scene objects: once a frame it places
// the listener where the world's audio listener is and moves the server on by
// the frame's real time (sound does not slow with the time scale).
//
// world.system<AudioSystem>() makes one with the recorder, as headless runs
// and tests want; the window client adds one holding the server that
// makeAudioServer gave. Game code may also use server() directly.

#include <memory>
#include <vector>

#include "audio/audio_server.h"
#include "engine/world.h"

namespace audio {

class AudioListener;
class RecordingAudioServer;

class AudioSystem : public engine::WorldSystem {
 public:
  explicit AudioSystem(engine::World& world);
  AudioSystem(engine::World& world, std::unique_ptr<AudioServer> server);

  AudioServer& server() { return *server_; }
  // The server when it is the recorder, else null.
  RecordingAudioServer* recorder();

  void afterFrame() override;

  // Called by listeners as they are enabled and disabled; the first enabled one is heard.
  void addListener(AudioListener& listener);
  void removeListener(AudioListener& listener);

 private:
  engine::World& world_;
  std::unique_ptr<AudioServer> server_;
  std::vector<AudioListener*> listeners_;
};

}  // namespace audio
