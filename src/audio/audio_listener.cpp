/*
 * Registers with the world's audio system, made on first need; disabling never makes one.
 */
#include "audio/audio_listener.h"

#include "audio/audio_system.h"

namespace audio {

void AudioListener::onEnabled() { world().system<AudioSystem>().addListener(*this); }

void AudioListener::onDisabled() {
  if (auto* system = world().findSystem<AudioSystem>()) system->removeListener(*this);
}

}  // namespace audio
