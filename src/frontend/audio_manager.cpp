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
    if (musicSource) musicSource->playing = false;
  });
}

void AudioManager::PlayMusic(int index) {
  AudioManager* manager = GetInstance();
  if (!manager || !manager->musicSource) return;
  MusicPlayer& player = *manager->musicSource;
  player.clip = index;
  player.playing = player.isLive();
}

}  // namespace frontend
