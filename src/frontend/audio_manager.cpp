#include "frontend/audio_manager.h"

namespace frontend {

AudioManager* AudioManager::GetInstance() { return engine::World::currentOrDie().statics<Statics>().instance.get(); }

void AudioManager::onWake() {
  auto& statics = world().statics<Statics>();
  if (statics.instance) return;
  statics.instance = engine::Ref<AudioManager>(this);
  world().keepAcrossLoads(sceneObject());
  // Each scene starts its own track; the old one stops with the load.
  sceneLoaded_ = world().sceneLoaded().subscribe([this](int) {
    if (musicSource) musicSource->stop();
  });
}

void AudioManager::PlayMusic(int index) {
  AudioManager* manager = GetInstance();
  if (!manager || !manager->musicSource || index < 0 || index >= static_cast<int>(manager->musicClips.size())) return;
  audio::SoundPlayer& player = *manager->musicSource;
  player.clip = manager->musicClips[static_cast<size_t>(index)];
  if (player.enabled()) player.play();
}

}  // namespace frontend
