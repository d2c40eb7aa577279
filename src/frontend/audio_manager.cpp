#include "frontend/audio_manager.h"

#include <algorithm>

#include "audio/audio_system.h"
#include "audio/sound_cues.h"
#include "audio/sound_library.h"
#include "scene/pool_manager.h"

namespace frontend {

namespace {
// Any sound of the library: when the server knows it, the library is loaded.
const char* const kLibraryProbe = "hit";
}  // namespace

AudioManager* AudioManager::GetInstance() { return engine::World::currentOrDie().statics<Statics>().instance.get(); }

void AudioManager::onWake() {
  auto& statics = world().statics<Statics>();
  if (statics.instance) return;  // a second manager stays inert
  statics.instance = engine::Ref<AudioManager>(this);
  world().keepAcrossLoads(sceneObject());
  loadSounds();
  cues_ = audio::soundCues(world()).subscribe(
      [](const audio::SoundCue& cue) { Play3D(cue.clip, cue.position, cue.pitchSpread, cue.volume); });
  // Every scene starts its own track; until it does, it is silent.
  loaded_ = world().sceneLoaded().subscribe([this](int) {
    if (musicSource) musicSource->stop();
  });
}

// The sounds are synthesised once per world, into whichever server it plays through.
void AudioManager::loadSounds() {
  audio::AudioServer& server = world().system<audio::AudioSystem>().server();
  if (!server.findClip(kLibraryProbe)) audio::loadSoundLibrary(server);
}

audio::ClipId AudioManager::find(const audio::SoundClip& clip) const {
  if (!clip) return {};
  return world().system<audio::AudioSystem>().server().findClip(clip.name);
}

void AudioManager::PlayMusic(int index) {
  AudioManager* self = GetInstance();
  if (!self || !self->musicSource || index < 0 || index >= static_cast<int>(self->musicClips.size())) return;
  self->musicSource->clip = self->find(self->musicClips[static_cast<size_t>(index)]);
  self->musicSource->play();  // silent while the music setting has the player disabled
}

void AudioManager::Play2D(const audio::SoundClip& clip) {
  AudioManager* self = GetInstance();
  if (!self || !self->audioSource) return;
  if (audio::ClipId id = self->find(clip)) self->audioSource->playOneShot(id);
}

void AudioManager::Play3D(const audio::SoundClip& clip, glm::vec3 position, float pitch, float volume) {
  AudioManager* self = GetInstance();
  if (!self || !self->oneShotTemplate) return;
  audio::ClipId id = self->find(clip);
  if (!id) return;
  engine::World& world = self->world();
  float p = world.random().range(1 - pitch, 1 + pitch);
  engine::SceneObject* emitter = scene::PoolManager::Spawn(*self->oneShotTemplate, position, glm::quat(1, 0, 0, 0));
  auto* player = emitter ? emitter->component<audio::SoundPlayer>() : nullptr;
  if (!player) return;
  player->volume = volume;
  player->clip = id;
  player->pitch = p;
  player->play();
  // Back to the pool once the voice has ended: a lower pitch plays longer.
  float seconds = world.system<audio::AudioSystem>().server().clipLength(id) / std::max(p, audio::kMinPitch);
  scene::PoolManager::Despawn(*emitter, seconds);
}

}  // namespace frontend
