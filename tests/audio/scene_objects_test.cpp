// Sound players and the listener on scene objects, heard through the world's
// audio system (the recorder, as in headless runs).
#include <gtest/gtest.h>

#include "audio/audio_listener.h"
#include "audio/audio_system.h"
#include "audio/recording_server.h"
#include "audio/sound_player.h"
#include "engine/world.h"

namespace {

using audio::SoundPlayer;

// Tests act on components, step the world where time or a listener's pose matters, and read the
// outcome from the recorder.
class SceneSound : public ::testing::Test {
 protected:
  engine::World world;
  // These members build on one another: the world supplies the system, the system the recorder,
  // and the recorder the clip. Their order must stay, and the world, declared first, outlives the
  // references.
  audio::AudioSystem& system = world.system<audio::AudioSystem>();
  audio::RecordingAudioServer& recorder = *system.recorder();
  // 500 samples at 1000 a second make half a second.
  audio::ClipId halfSecond = recorder.addClip({"blip", 1000, std::vector<float>(500, 0.0f)});

  void frames(int n) {
    for (int i = 0; i < n; ++i) world.step(1.0 / 60.0);
  }
  // Makes a new object on each call, so one test can have several players. It only assigns the
  // clip; starting it is left to the test.
  SoundPlayer& player(glm::vec3 at) {
    engine::SceneObject& o = world.createObject("speaker");
    o.transform().setPosition(at);
    SoundPlayer& p = o.addComponent<SoundPlayer>();
    p.clip = halfSecond;
    return p;
  }
};

TEST_F(SceneSound, PlayerPlaysItsClipFromWhereItsObjectIs) {
  SoundPlayer& p = player({4, 0, -2});
  p.pitch = 1.2f;
  p.volume = 0.3f;
  p.play();
  ASSERT_EQ(recorder.played().size(), 1u);
  const auto& played = recorder.played()[0];
  EXPECT_EQ(played.clip, "blip");
  EXPECT_TRUE(played.settings.positional);
  EXPECT_EQ(played.settings.position, glm::vec3(4, 0, -2));
  EXPECT_FLOAT_EQ(played.settings.pitch, 1.2f);
  EXPECT_FLOAT_EQ(played.settings.volume, 0.3f);
  EXPECT_TRUE(p.isPlaying());
}

TEST_F(SceneSound, WorldFramesMoveSoundOnInRealTime) {
  SoundPlayer& p = player({});
  world.time().setTimeScale(0);  // a paused game still hears its sounds end
  p.play();
  frames(27);  // 0.45 s
  EXPECT_TRUE(p.isPlaying());
  // Six more frames make 33, or 0.55 s, which is past the half-second clip.
  frames(6);
  EXPECT_FALSE(p.isPlaying());
}

TEST_F(SceneSound, PlayRestartsWhileOneShotsOverlap) {
  SoundPlayer& p = player({});
  p.play();
  audio::VoiceId first = recorder.played().back().voice;
  p.playOneShot(halfSecond, 0.5f);
  p.playOneShot(halfSecond);
  p.play();
  EXPECT_FALSE(recorder.isPlaying(first));
  // Four plays were made but the second play() replaced the first voice, leaving it and the two
  // one-shots. No frame passes in between, so none of them has simply run out.
  EXPECT_EQ(recorder.playingCount(), 3u);
  EXPECT_FLOAT_EQ(recorder.played()[1].settings.volume, 0.5f);
}

TEST_F(SceneSound, SwitchingThePlayerOffSilencesIt) {
  struct Case {
    const char* how;
    void (*off)(engine::World&, SoundPlayer&);
  };
  const Case cases[] = {
      {"disable", [](engine::World&, SoundPlayer& p) { p.setEnabled(false); }},
      {"deactivate", [](engine::World&, SoundPlayer& p) { p.sceneObject().setActive(false); }},
      {"destroy", [](engine::World& w, SoundPlayer& p) { w.destroyNow(p.sceneObject()); }},
  };
  // A new player for each case, because the last one destroys its object. The looping voice and
  // the one-shot check that both kinds are silenced.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    SoundPlayer& p = player({});
    p.loop = true;
    p.play();
    p.playOneShot(halfSecond);
    ASSERT_EQ(recorder.playingCount(), 2u);
    // The count is read without stepping the world, so the silence must be immediate. p is not
    // used again, since its object may be gone.
    c.off(world, p);
    EXPECT_EQ(recorder.playingCount(), 0u);
  }
  SoundPlayer& off = player({});
  off.setEnabled(false);
  off.play();
  off.playOneShot(halfSecond);
  EXPECT_EQ(recorder.playingCount(), 0u) << "a disabled player plays nothing";
}

TEST_F(SceneSound, TheFirstEnabledListenerIsHeard) {
  engine::SceneObject& camera = world.createObject("camera");
  camera.transform().setPosition({1, 5, -10});
  camera.addComponent<audio::AudioListener>();
  engine::SceneObject& other = world.createObject("other");
  other.transform().setPosition({50, 0, 0});
  other.addComponent<audio::AudioListener>();

  // The recorder's listener is read only after a step, so every change to the camera below is
  // followed by one.
  world.step(1.0 / 60.0);
  EXPECT_EQ(recorder.listener().position, glm::vec3(1, 5, -10));
  EXPECT_NEAR(recorder.listener().forward.z, 1.0f, 1e-6);

  // Turning 90 degrees about +Y takes the forward direction from +Z to +X.
  camera.transform().setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  world.step(1.0 / 60.0);
  EXPECT_NEAR(recorder.listener().forward.x, 1.0f, 1e-5) << "a quarter turn to the right";

  camera.setActive(false);
  world.step(1.0 / 60.0);
  EXPECT_EQ(recorder.listener().position, glm::vec3(50, 0, 0));
}

}  // namespace
