#include "audio/audio_listener.h"

#include "audio/audio_system.h"

namespace audio {

void AudioListener::onEnable() { world().system<AudioSystem>().addListener(*this); }

void AudioListener::onDisable() {
  if (auto* system = world().findSystem<AudioSystem>()) system->removeListener(*this);
}

}  // namespace audio
