/*
 * Gives a world its audio system, unless it already has one, and then a listener on its main
 * camera for this scene and those loaded later.
 */
#include "app/window_audio.h"

#include "audio/audio_listener.h"
#include "audio/audio_system.h"
#include "audio/make_server.h"
#include "engine/camera.h"

namespace app {

void WindowAudio::install(engine::World& world, bool device) {
  engine::World::Scope scope(world);
  if (!world.findSystem<audio::AudioSystem>())
    world.addSystem(std::make_unique<audio::AudioSystem>(world, audio::makeAudioServer(device, world.log())));
  // The subscription below hears only later loads, so a scene already in the world is handled
  // here.
  listenFromMainCamera(world);
  sceneLoaded_ = world.sceneLoaded().subscribe([&world](int) { listenFromMainCamera(world); });
}

void listenFromMainCamera(engine::World& world) {
  if (world.findFirst<audio::AudioListener>(true)) return;
  engine::Camera* main = nullptr;
  world.forEachComponent<engine::Camera>([&](engine::Camera& c) {
    if (c.isMain && !main) main = &c;
  });
  if (main) main->sceneObject().addComponent<audio::AudioListener>();
}

}  // namespace app
