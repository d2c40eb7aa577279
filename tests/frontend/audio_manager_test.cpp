// The game's sound: pooled positioned one-shots with their pitch spread,
// music per scene, and what a shot sounds like, as the recorder hears it.
#include <gtest/gtest.h>

#include <algorithm>

#include "audio/audio_listener.h"
#include "audio/audio_system.h"
#include "audio/recording_server.h"
#include "combat/shooting.h"
#include "common/held_bots.h"
#include "connection/keys.h"
#include "content/scenes.h"
#include "display_fixture.h"
#include "frontend/audio_manager.h"
#include "frontend/follow_target.h"
#include "frontend/ui_main.h"
#include "scene/pool_manager.h"

using namespace display_test;
using frontend::AudioManager;

namespace {

// Runs on a match whose sounds are kept by a recorder. AudioManager finds its world through the
// current one, so the helpers that call it open a World::Scope first.
class Sound : public MatchScreen {
 protected:
  audio::RecordingAudioServer& recorder() { return *w().system<audio::AudioSystem>().recorder(); }
  AudioManager& manager() {
    engine::World::Scope in(w());
    return *AudioManager::GetInstance();
  }
  // Gives copies in the order they were played, so a list stays as it was when later sounds are
  // recorded.
  std::vector<audio::RecordingAudioServer::Played> played(const std::string& clip) {
    std::vector<audio::RecordingAudioServer::Played> out;
    for (auto& p : recorder().played())
      if (p.clip == clip) out.push_back(p);
    return out;
  }
  void play3D(const std::string& clip, glm::vec3 at, float pitch, float volume) {
    engine::World::Scope in(w());
    AudioManager::Play3D({clip}, at, pitch, volume);
  }
  // The result may be null, which the test for missing clips counts as no emitters.
  scene::Pool* emitters() {
    engine::World::Scope in(w());
    return scene::PoolManager::PoolFor(*manager().oneShotTemplate);
  }
};

}  // namespace

TEST_F(Sound, APositionedOneShotSpreadsItsPitchAroundNormal) {
  for (int i = 0; i < 200; ++i) play3D("hit", {1, 2, 3}, 0.1f, 0.3f);
  auto spread = played("hit");
  ASSERT_GE(spread.size(), 200u);
  // The match may have played hits of its own, so just the last 200 are measured. With a spread of
  // 0.1 the pitch stays in 0.9 to 1.1; if drawn evenly, about 20 of 200 fall below 0.92 and as
  // many above 1.08.
  auto [low, high] = std::minmax_element(spread.end() - 200, spread.end(), [](auto& a, auto& b) {
    return a.settings.pitch < b.settings.pitch;
  });
  EXPECT_GE(low->settings.pitch, 0.9f);
  EXPECT_LE(high->settings.pitch, 1.1f);
  EXPECT_LT(low->settings.pitch, 0.92f);
  EXPECT_GT(high->settings.pitch, 1.08f);
  EXPECT_EQ(spread.back().settings.volume, 0.3f);
  EXPECT_EQ(spread.back().settings.position, glm::vec3(1, 2, 3));
  EXPECT_TRUE(spread.back().settings.positional);
  play3D("orb", {0, 0, 0}, 0, 1);
  EXPECT_EQ(played("orb").back().settings.pitch, 1.0f) << "no spread: exactly normal pitch";
}

TEST_F(Sound, NoClipPlaysNothingAndSpawnsNothing) {
  size_t before = recorder().played().size();
  int emittersBefore = emitters() ? emitters()->totalCount() : 0;
  play3D("", {0, 0, 0}, 0.1f, 1);
  play3D("no such sound", {0, 0, 0}, 0.1f, 1);
  EXPECT_EQ(recorder().played().size(), before);
  EXPECT_EQ(emitters() ? emitters()->totalCount() : 0, emittersBefore);
}

// Overlapping sounds take more emitters; a finished one goes back to its pool and is used again.
TEST_F(Sound, EmittersComeFromAPoolAndReturnWhenTheirClipHasPlayed) {
  test_support::holdBots(w());  // no shots, hits or wrecks heard meanwhile
  recorder().addClip({"two seconds", audio::kDefaultSampleRate, std::vector<float>(2 * audio::kDefaultSampleRate)});
  play3D("two seconds", {0, 0, 0}, 0, 1);
  scene::Pool& pool = *emitters();
  size_t busy = pool.active.size();
  // The newest emitter is at the back. A returned emitter is switched off and kept by the pool, so
  // the pointer can still be read afterwards.
  engine::SceneObject* emitter = pool.active.back().get();
  // 1.95 s is just before the end of the clip, and the further 0.1 s takes it to 2.05 s, just past
  // it.
  s.run(1.95);
  EXPECT_TRUE(emitter->activeInTree());
  s.run(0.1);
  EXPECT_FALSE(emitter->activeInTree()) << "back two seconds after the call";
  EXPECT_EQ(pool.active.size(), busy - 1);
  int made = pool.totalCount();
  play3D("two seconds", {0, 0, 0}, 0, 1);
  EXPECT_EQ(pool.totalCount(), made) << "an idle emitter is used again";
  play3D("two seconds", {0, 0, 0}, 0, 1);
  play3D("two seconds", {0, 0, 0}, 0, 1);
  EXPECT_GE(pool.active.size(), 3u);
}

TEST_F(Sound, AShotIsHeardAtItsMuzzleAndAProjectileWhereItEnds) {
  combat::Player& unit = local();
  auto& shooting = *unit.sceneObject().component<combat::Shooting>();
  unit.upgrades = {"Rocket"};
  shooting.UpgradeShotTurn.upgradeShotTurn[0] = 15;
  {
    engine::World::Scope in(w());
    // Puts the next allowed shot in the past, so that Shoot is not held back.
    unit.nextFire = -1;
    shooting.Shoot();
  }
  auto shots = played("shot2");
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].settings.volume, 0.1f);
  EXPECT_NEAR(shots[0].settings.pitch, 1.0f, 0.1f + 1e-6f);
  // No step has run since the shot, so the muzzle is still where the sound was placed.
  EXPECT_NEAR(glm::length(shots[0].settings.position - unit.shotPos[2]->transform().position()), 0, 1e-4f);
  s.run(2);
  EXPECT_FALSE(played("explosion").empty()) << "the rocket ended, on a wall or in the air";
}

TEST_F(Sound, EachSceneStartsItsOwnTrackAndMusicOffLeavesItSet) {
  AudioManager& audio = manager();
  ASSERT_TRUE(audio.musicSource);
  EXPECT_EQ(recorder().clipName(audio.musicSource->clip), "music_match");
  EXPECT_TRUE(audio.musicSource->isPlaying());
  // The player switched music off: the player goes silent and the menu reads the stored setting.
  audio.musicSource->setEnabled(false);
  w().prefs().setString(connection::PrefsKeys::playMusic, "False");
  {
    engine::World::Scope in(w());
    ui().Disconnect();
  }
  s.run(0.1);
  ASSERT_EQ(w().activeSceneIndex(), content::kMenuScene);
  EXPECT_FALSE(audio.musicSource->isPlaying());
  {
    engine::World::Scope in(w());
    // The manager outlives the scene change, so the reference taken at the start holds here and
    // through the next two changes.
    EXPECT_EQ(AudioManager::GetInstance(), &audio) << "the menu's second manager stays inert";
    w().findFirst<frontend::UIMain>()->Play(true);
  }
  // Joining takes some frames, so step until seated; the limit of 300 turns a failed join into a
  // failed check instead of an endless loop.
  for (int i = 0; i < 300 && !s.seated(0); ++i) s.step();
  ASSERT_TRUE(s.seated(0));
  // Entering the match sets its track even on a disabled source, so the clip is right but nothing
  // is heard.
  EXPECT_EQ(recorder().clipName(audio.musicSource->clip), "music_match") << "set, though silent";
  EXPECT_FALSE(audio.musicSource->isPlaying());
  {
    engine::World::Scope in(w());
    ui().Disconnect();
  }
  s.run(0.1);
  audio.musicSource->setEnabled(true);
  {
    engine::World::Scope in(w());
    AudioManager::PlayMusic(0);  // as the menu does when music is switched on
  }
  EXPECT_EQ(recorder().clipName(audio.musicSource->clip), "music_menu");
  EXPECT_TRUE(audio.musicSource->isPlaying());
  EXPECT_TRUE(recorder().played().back().settings.loop);
}

TEST_F(Sound, TheMatchIsHeardFromInFrontOfTheCamera) {
  frontend::FollowTarget& camera = *local().world().findFirst<frontend::FollowTarget>();
  auto* listener = camera.sceneObject().componentInTree<audio::AudioListener>();
  ASSERT_TRUE(listener);
  // The listener sits ahead of the camera along the camera's own z by the follow distance, so the
  // match is heard from there and not from the camera itself.
  EXPECT_NEAR(glm::length(listener->transform().localPosition() - glm::vec3(0, 0, camera.distance)), 0, 1e-3f);
  s.stepOnly({0});
  // Compared in world space, unlike the local offset above: the recorder must be given the
  // listener's resolved position.
  EXPECT_NEAR(glm::length(recorder().listener().position - listener->transform().position()), 0, 1e-3f);
}
