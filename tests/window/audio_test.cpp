// The window's sound hears the shown world from its main camera's ear.
#include <gtest/gtest.h>

#include "app/session.h"
#include "app/window_audio.h"
#include "audio/audio_listener.h"
#include "audio/audio_system.h"
#include "content/scenes.h"
#include "engine/camera.h"

namespace {
engine::Camera* mainCamera(engine::World& world) {
  engine::Camera* main = nullptr;
  world.forEachComponent<engine::Camera>([&](engine::Camera& c) {
    if (c.isMain) main = &c;
  });
  return main;
}
}  // namespace

TEST(WindowAudio, TheListenerRidesOnTheMainCameraOfTheMenuAndOfTheMatch) {
  app::Session session({});
  engine::World& world = session.peer(0);
  app::WindowAudio audio;
  audio.install(world, false);
  ASSERT_NE(mainCamera(world), nullptr);
  EXPECT_NE(mainCamera(world)->sceneObject().componentInTree<audio::AudioListener>(), nullptr) << "menu";
  for (int i = 0; i < 600 && world.activeSceneIndex() != content::kMatchScene; ++i) session.step();
  ASSERT_EQ(world.activeSceneIndex(), content::kMatchScene);
  session.run(3);  // the follow camera has found the local unit
  engine::Camera* camera = mainCamera(world);
  ASSERT_NE(camera, nullptr);
  // The ear rides with the camera, in front of it where the unit stands.
  auto* ear = camera->sceneObject().componentInTree<audio::AudioListener>();
  ASSERT_NE(ear, nullptr) << "match";
  EXPECT_EQ(world.findAll<audio::AudioListener>().size(), 1u) << "one ear only";
  const audio::ListenerPose& heard = world.findSystem<audio::AudioSystem>()->server().listener();
  EXPECT_LT(glm::distance(heard.position, ear->transform().position()), 1e-3f);
}
