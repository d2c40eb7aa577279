/*
 * Keeps the enabled listeners in the order they came and passes the pose of the front one to the
 * server after each frame. When that one is removed, the next takes over.
 */
#include "audio/audio_system.h"

#include <algorithm>

#include "audio/audio_listener.h"
#include "audio/recording_server.h"

namespace audio {

AudioSystem::AudioSystem(engine::World& world) : AudioSystem(world, std::make_unique<RecordingAudioServer>()) {}

AudioSystem::AudioSystem(engine::World& world, std::unique_ptr<AudioServer> server)
    : world_(world), server_(std::move(server)) {}

RecordingAudioServer* AudioSystem::recorder() { return dynamic_cast<RecordingAudioServer*>(server_.get()); }

void AudioSystem::afterFrame() {
  // With no listener, the server keeps the last pose it was given, and time still moves on.
  if (!listeners_.empty()) {
    const engine::Transform& t = listeners_.front()->transform();
    server_->setListener({t.position(), t.forward(), t.up()});
  }
  server_->advance(world_.time().unscaledDelta());
}

void AudioSystem::addListener(AudioListener& listener) {
  if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end()) listeners_.push_back(&listener);
}

void AudioSystem::removeListener(AudioListener& listener) { std::erase(listeners_, &listener); }

}  // namespace audio
