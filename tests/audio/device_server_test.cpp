// The OpenAL backend on a loopback device: it mixes only when advanced and
// into memory, so these run the same with or without a sound card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/device_server.h"
#include "audio/tone.h"

namespace {

using audio::DeviceAudioServer;
using audio::VoiceId;
using audio::VoiceSettings;

constexpr int kRate = 48000;
constexpr double kFrame = 1.0 / 60.0;

struct ChannelPeaks {
  float left = 0, right = 0;
};

// Gives each test its own loopback server holding a one-second clip. Nothing is mixed until run
// advances the server, so a test decides exactly how much sound passes between two checks.
class Loopback : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    server = DeviceAudioServer::openLoopback(kRate, whyNot);
    // A skip in SetUp keeps the test body from running, which is why the tests use server without
    // a null check.
    if (!server) GTEST_SKIP() << "no OpenAL loopback device: " << whyNot;
    audio::Tone hum;
    hum.seconds = 1.0f;
    hum.volume = 0.5f;
    hum.envelope = {0.01f, 0, 1, 0.01f};
    oneSecond = server->addClip(audio::synthesizeTone("hum", hum, kRate));
  }
  // Advances frame by frame for seconds; returns the loudest sample of each channel.
  ChannelPeaks run(double seconds) {
    ChannelPeaks peaks;
    // The half-frame margin stops rounding in t from adding a step: run(0.5) advances exactly 30
    // frames.
    for (double t = 0; t + kFrame / 2 < seconds; t += kFrame) {
      server->advance(kFrame);
      const auto& mix = server->mixed();
      // Samples alternate left, right. Testing i + 1 keeps the pair inside the buffer and also
      // copes with an empty mix.
      for (size_t i = 0; i + 1 < mix.size(); i += 2) {
        peaks.left = std::max(peaks.left, std::abs(mix[i]));
        peaks.right = std::max(peaks.right, std::abs(mix[i + 1]));
      }
    }
    return peaks;
  }
  std::unique_ptr<DeviceAudioServer> server;
  audio::ClipId oneSecond;
};

TEST_F(Loopback, OneShotSoundsAndEndsAfterItsLengthOverPitch) {
  for (float pitch : {1.0f, 2.0f}) {
    SCOPED_TRACE(pitch);
    VoiceSettings s;
    s.pitch = pitch;
    VoiceId v = server->play(oneSecond, s);
    ASSERT_TRUE(v);
    // At pitch 2 the clip lasts 0.5 s: it must still play after 0.45 s and be over after 0.55 s.
    ChannelPeaks heard = run(0.9 / pitch);
    EXPECT_GT(heard.left, 0.1f);
    EXPECT_TRUE(server->isPlaying(v));
    run(0.2 / pitch);
    EXPECT_FALSE(server->isPlaying(v));
    EXPECT_EQ(server->voiceCount(), 0u) << "the ended voice gave its source back";
  }
}

TEST_F(Loopback, ListenerVolumeScalesTheMix) {
  VoiceSettings loop;
  loop.loop = true;
  server->play(oneSecond, loop);
  // The first loudness is the yardstick for the second, so the test does not depend on the
  // absolute level of the mix.
  float full = run(0.5).left;
  server->setMasterVolume(0.5f);
  run(0.1);  // the gain change glides in
  float half = run(0.5).left;
  EXPECT_NEAR(half / full, 0.5f, 0.05f);
  server->setMasterVolume(0);
  run(0.1);
  EXPECT_LT(run(0.5).left, 1e-4f);
}

TEST_F(Loopback, ASoundOnTheRightIsHeardOnTheRight) {
  audio::ListenerPose pose;  // at the origin looking along +Z: +X is to the right
  server->setListener(pose);
  VoiceSettings s;
  s.positional = true;
  s.position = {3, 0, 0};
  s.loop = true;
  VoiceId v = server->play(oneSecond, s);
  ChannelPeaks right = run(0.3);
  EXPECT_GT(right.right, 1.5f * right.left);
  // The voice loops, so it has to be stopped or it would still sound in the second measurement.
  server->stop(v);

  pose.forward = {0, 0, -1};  // turned round, the same sound is on the left
  server->setListener(pose);
  server->play(oneSecond, s);
  ChannelPeaks left = run(0.3);
  EXPECT_GT(left.left, 1.5f * left.right);
}

TEST_F(Loopback, MusicLoopsAndStops) {
  server->setMusicClip(oneSecond);
  server->playMusic();
  run(2.5);
  // After 2.5 s a one-second clip is halfway through its third pass, so the position should be
  // near 0.5; the bounds leave 0.2 s on either side.
  EXPECT_TRUE(server->musicPlaying());
  EXPECT_GT(server->playbackSeconds(server->musicVoice()), 0.3f);
  EXPECT_LT(server->playbackSeconds(server->musicVoice()), 0.7f);
  server->stopMusic();
  run(0.1);
  EXPECT_LT(run(0.2).left, 1e-4f);
}

TEST_F(Loopback, VoicesBeyondTheLimitAreNotStartedUntilOneEnds) {
  std::vector<VoiceId> voices;
  // No time is advanced in this test, so no voice can end by itself and only stop frees a place.
  for (int i = 0; i < DeviceAudioServer::kMaxVoices; ++i) voices.push_back(server->play(oneSecond));
  EXPECT_TRUE(std::all_of(voices.begin(), voices.end(), [](VoiceId v) { return bool(v); }));
  EXPECT_FALSE(server->play(oneSecond));
  server->stop(voices[0]);
  VoiceId again = server->play(oneSecond);
  EXPECT_TRUE(again);
  EXPECT_FALSE(server->isPlaying(voices[0])) << "a reused source does not answer for its old voice";
  EXPECT_TRUE(server->isPlaying(again));
}

}  // namespace
