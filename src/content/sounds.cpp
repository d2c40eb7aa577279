/*
 * Builds the listening and playing ends of the game's sound: a camera that carries the listener,
 * an audio manager with two unpositioned players, and a pool of emitters for positioned sounds.
 * The manager and the pool both refer to the template named kOneShotSound, so
 * registerSoundTemplates has to run before either is built.
 */
#include "content/sounds.h"

#include "audio/audio_listener.h"
#include "audio/sound_player.h"
#include "engine/camera.h"
#include "frontend/audio_manager.h"
#include "scene/pool.h"

namespace content {

namespace {
audio::SoundPlayer& soundPlayer(engine::World& world, engine::SceneObject& parent, const std::string& name) {
  auto& player = world.createObject(name, &parent.transform()).addComponent<audio::SoundPlayer>();
  player.positional = false;
  return player;
}
}  // namespace

engine::SceneObject& buildMainCamera(engine::World& world) {
  engine::SceneObject& camera = world.createObject("Main Camera");
  camera.addComponent<engine::Camera>().isMain = true;
  // As a child of the camera the listener moves and turns with it, so sounds are heard from the
  // viewpoint.
  world.createObject("Listener", &camera.transform()).addComponent<audio::AudioListener>();
  return camera;
}

void buildAudio(engine::World& world) {
  engine::SceneObject& holder = world.createObject("AudioManager");
  auto& manager = holder.addComponent<frontend::AudioManager>();
  audio::SoundPlayer& music = soundPlayer(world, holder, "Music");
  music.loop = true;
  music.volume = 0.5f;
  manager.musicSource = engine::Ref<audio::SoundPlayer>(music);
  manager.audioSource = engine::Ref<audio::SoundPlayer>(soundPlayer(world, holder, "Flat Sounds"));
  manager.oneShotTemplate = engine::Ref<engine::SceneObject>(world.templateObject(kOneShotSound));
  // Menu first, then match, the same order as the scene numbers in scenes.h.
  manager.musicClips = {{"music_menu"}, {"music_match"}};
}

void registerSoundTemplates(engine::World& world) {
  // Heard at full volume within a few units, fading to a fifth across the arena.
  world.registerTemplate(kOneShotSound, [](engine::SceneObject& root) {
    // Unlike the manager's two players, this one leaves positional at its default and sets
    // distances for the fade.
    auto& player = root.addComponent<audio::SoundPlayer>();
    player.nearDistance = 5;
    player.farDistance = 60;
  });
}

void buildSoundPool(engine::World& world) {
  constexpr int kEmitterPreload = 32;
  auto& pool = world.createObject("Pool " + kOneShotSound).addComponent<scene::Pool>();
  pool.template_ = engine::Ref<engine::SceneObject>(world.templateObject(kOneShotSound));
  pool.preLoad = kEmitterPreload;
}

}  // namespace content
