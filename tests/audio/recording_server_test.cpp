/*
 * Checks the server that records plays instead of sounding them. Its clock moves only through
 * advance, and voices end or wrap by that clock, so the tests can state exact times. Each test
 * gets a fresh server with two silent clips, whose lengths matter and whose content does not. The
 * id that play returns is what later queries about that voice use.
 */
#include <gtest/gtest.h>

#include "audio/recording_server.h"

namespace {

using audio::ClipId;
using audio::RecordingAudioServer;
using audio::VoiceId;
using audio::VoiceSettings;

// A clip of exactly `seconds` of silence at 1000 samples a second.
audio::Clip silence(std::string name, float seconds) {
  // Two seconds give 2000 samples; the cast drops any fraction of a sample.
  return {std::move(name), 1000, std::vector<float>(static_cast<size_t>(seconds * 1000), 0.0f)};
}

class Recorder : public ::testing::Test {
 protected:
  // Has to stay above the clip ids: members are initialised in order of declaration, and both ids
  // come from calls on this server.
  RecordingAudioServer server;
  ClipId twoSeconds = server.addClip(silence("boom", 2.0f));
  ClipId music = server.addClip(silence("tune", 4.0f));
};

VoiceSettings at(glm::vec3 position, float pitch = 1, float volume = 1) {
  VoiceSettings s;
  s.positional = true;
  s.position = position;
  s.pitch = pitch;
  s.volume = volume;
  return s;
}

TEST_F(Recorder, PositionalOneShotIsRecordedAsPlayed) {
  // Moves the clock off zero first, so that startedAt shows the time of the play and not just a
  // default.
  server.advance(1.5);
  VoiceId v = server.play(twoSeconds, at({1, 2, 3}, 1.1f, 0.4f));
  ASSERT_TRUE(v);
  ASSERT_EQ(server.played().size(), 1u);
  const auto& p = server.played()[0];
  EXPECT_EQ(p.voice, v);
  EXPECT_EQ(p.clip, "boom");
  EXPECT_TRUE(p.settings.positional);
  EXPECT_EQ(p.settings.position, glm::vec3(1, 2, 3));
  EXPECT_FLOAT_EQ(p.settings.pitch, 1.1f);
  EXPECT_FLOAT_EQ(p.settings.volume, 0.4f);
  EXPECT_FALSE(p.settings.loop);
  EXPECT_DOUBLE_EQ(p.startedAt, 1.5);

  VoiceId flat = server.play(twoSeconds);
  EXPECT_FALSE(server.find(flat)->settings.positional);
  EXPECT_NE(flat, v);
}

TEST_F(Recorder, OneShotEndsAfterItsLengthOverPitch) {
  struct Case {
    float pitch;
    double seconds;  // 2-second clip
  };
  // The expected time is the clip's 2 seconds divided by the pitch, for example 2 / 1.25 = 1.6.
  for (Case c : {Case{1, 2.0}, Case{2, 1.0}, Case{0.5f, 4.0}, Case{1.25f, 1.6}}) {
    SCOPED_TRACE(c.pitch);
    VoiceId v = server.play(twoSeconds, at({}, c.pitch));
    const double frame = 1.0 / 60.0;
    double t = 0;
    // Stops within a frame of 99% of the length, and the advance after the loop adds 2% to pass
    // the end. At pitch 2 that is 59 frames, about 0.983 s, then 1.003 s against a length of 1 s.
    // A much shorter case could stop too early for the 2% to reach the end.
    while (t + frame < c.seconds * 0.99) {
      server.advance(frame);
      t += frame;
    }
    EXPECT_TRUE(server.isPlaying(v));
    // The position is measured in the clip's own seconds, so it runs faster than the clock at a
    // higher pitch.
    EXPECT_NEAR(server.playbackSeconds(v), t * c.pitch, 1e-3);
    server.advance(c.seconds * 0.02);
    EXPECT_FALSE(server.isPlaying(v));
    EXPECT_EQ(server.playbackSeconds(v), 0.0f);
    EXPECT_EQ(server.playingCount(), 0u);
  }
}

TEST_F(Recorder, BadValuesAreClampedAndUnknownClipsPlayNothing) {
  VoiceSettings bad = at({}, -1.0f, -3.0f);
  bad.nearDistance = 10;
  bad.farDistance = 2;
  VoiceId v = server.play(twoSeconds, bad);
  const auto& s = server.find(v)->settings;
  EXPECT_FLOAT_EQ(s.pitch, audio::kMinPitch);
  EXPECT_FLOAT_EQ(s.volume, 0.0f);
  // With near beyond far, it is the far distance that gives way: it is raised from 2 to the near
  // distance of 10.
  EXPECT_FLOAT_EQ(s.farDistance, 10.0f);

  EXPECT_FALSE(server.play(ClipId{}));
  EXPECT_FALSE(server.play(ClipId{99}));
  // Refused plays leave no entry, so the list still holds just the first one.
  EXPECT_EQ(server.played().size(), 1u);
  EXPECT_FALSE(server.isPlaying(VoiceId{}));
  server.stop(VoiceId{12345});  // unknown voices are ignored
}

TEST_F(Recorder, LoopingVoiceWrapsUntilStopped) {
  VoiceSettings loop;
  loop.loop = true;
  VoiceId v = server.play(twoSeconds, loop);
  server.advance(5.5);
  EXPECT_TRUE(server.isPlaying(v));
  // 5.5 s is two full passes of 2 s and then 1.5 s into the third.
  EXPECT_NEAR(server.playbackSeconds(v), 1.5f, 1e-4);
  server.stop(v);
  EXPECT_FALSE(server.isPlaying(v));
}

TEST_F(Recorder, MusicLoopsAndStops) {
  server.setMusicClip(music);
  server.playMusic();
  VoiceId first = server.musicVoice();
  ASSERT_TRUE(server.musicPlaying());
  const auto* played = server.find(first);
  EXPECT_EQ(played->clip, "tune");
  EXPECT_TRUE(played->settings.loop);
  EXPECT_FALSE(played->settings.positional);
  // Over three passes of the 4-second clip.
  server.advance(13);
  EXPECT_TRUE(server.musicPlaying()) << "music loops past its length";
  server.stopMusic();
  EXPECT_FALSE(server.musicPlaying());
  EXPECT_FALSE(server.isPlaying(first));

  server.playMusic();
  server.setMusicClip(twoSeconds);
  EXPECT_FALSE(server.musicPlaying()) << "a new clip stops the old one";
  server.playMusic();
  EXPECT_EQ(server.played().back().clip, "boom");
}

TEST_F(Recorder, DisabledMusicKeepsItsClipButStaysSilent) {
  server.setMusicClip(music);
  server.playMusic();
  server.setMusicEnabled(false);
  EXPECT_FALSE(server.musicPlaying()) << "disabling stops the music";

  server.setMusicClip(twoSeconds);
  server.playMusic();
  EXPECT_FALSE(server.musicPlaying());
  // The clip set while music was off is remembered, which is why the later play starts "boom" and
  // not "tune".
  EXPECT_EQ(server.musicClip(), twoSeconds);

  server.setMusicEnabled(true);
  EXPECT_FALSE(server.musicPlaying()) << "enabling alone starts nothing";
  server.playMusic();
  EXPECT_TRUE(server.musicPlaying());
  EXPECT_EQ(server.played().back().clip, "boom");
}

TEST_F(Recorder, ListenerVolumeScalesEveryVoiceMusicIncluded) {
  VoiceId shot = server.play(twoSeconds, at({}, 1, 0.5f));
  server.setMusicClip(music);
  server.setMusicVolume(0.8f);
  server.playMusic();
  EXPECT_FLOAT_EQ(server.heardVolume(shot), 0.5f);
  EXPECT_FLOAT_EQ(server.heardVolume(server.musicVoice()), 0.8f);

  server.setMasterVolume(0.25f);  // also reaches voices already playing
  // What is heard is the voice's own volume times the master volume: 0.5 * 0.25 = 0.125 for the
  // shot and 0.8 * 0.25 = 0.2 for the music.
  EXPECT_FLOAT_EQ(server.heardVolume(shot), 0.125f);
  EXPECT_FLOAT_EQ(server.heardVolume(server.musicVoice()), 0.2f);
  server.setMusicVolume(0.4f);
  EXPECT_FLOAT_EQ(server.heardVolume(server.musicVoice()), 0.1f);

  server.setMasterVolume(-1);
  // A negative master volume is held at zero, so it cannot turn a voice's volume negative.
  EXPECT_EQ(server.masterVolume(), 0.0f);
  EXPECT_EQ(server.heardVolume(shot), 0.0f);
  server.advance(3);
  EXPECT_EQ(server.heardVolume(shot), 0.0f) << "finished voices are silent";
}

TEST_F(Recorder, ClipsAreFoundByName) {
  EXPECT_EQ(server.findClip("tune"), music);
  EXPECT_FALSE(server.findClip("nothing"));
  EXPECT_FLOAT_EQ(server.clipLength(twoSeconds), 2.0f);
  EXPECT_EQ(server.clipLength(ClipId{}), 0.0f);
  EXPECT_EQ(server.clipName(ClipId{77}), "");
  EXPECT_FALSE(server.addClip({"broken", 0, {0.0f}})) << "a clip needs a sample rate";
}

TEST_F(Recorder, LongRunsKeepOnlyTheNewestPlays) {
  server.setCapacity(10);
  for (int i = 0; i < 25; ++i) server.play(twoSeconds);
  EXPECT_LE(server.played().size(), 10u);
  // Voice numbers start at 1 and go on counting when old entries are dropped, so the 25th play is
  // voice 25 although at most ten are kept.
  EXPECT_EQ(server.played().back().voice.value, 25u);
}

}  // namespace
