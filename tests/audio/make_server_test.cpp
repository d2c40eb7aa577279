/*
 * Checks which backend makeAudioServer returns and what it logs, given the flag that asks for a
 * device and a callback that opens one. The callbacks here count their calls, fail with a reason
 * or hand over a ready server, so the choice is tested without sound hardware. The last test calls
 * DeviceAudioServer::open directly.
 */
#include <gtest/gtest.h>

#include "audio/device_server.h"
#include "audio/make_server.h"
#include "audio/recording_server.h"

namespace {

using audio::AudioServer;

TEST(MakeAudioServer, HeadlessNeverTriesADeviceAndSaysNothing) {
  engine::Log log;
  int tries = 0;
  auto server = audio::makeAudioServer(false, log, [&](std::string&) {
    ++tries;
    return std::unique_ptr<AudioServer>();
  });
  EXPECT_EQ(server->backendName(), "recording");
  EXPECT_EQ(tries, 0);
  EXPECT_TRUE(log.entries().empty());
}

TEST(MakeAudioServer, NoDeviceFallsBackToTheRecorderWithOneLineSayingWhy) {
  engine::Log log;
  auto server = audio::makeAudioServer(true, log, [](std::string& whyNot) {
    whyNot = "no sound device could be opened";
    return std::unique_ptr<AudioServer>();
  });
  // A null server fails here as well, since dynamic_cast of a null pointer gives null.
  ASSERT_NE(dynamic_cast<audio::RecordingAudioServer*>(server.get()), nullptr);
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_TRUE(log.contains(engine::LogLevel::Warning,
                           "Audio: no sound device could be opened; sounds are recorded, not played"));
}

TEST(MakeAudioServer, AnOpenedDeviceIsUsed) {
  engine::Log log;
  AudioServer* opened = nullptr;
  auto server = audio::makeAudioServer(true, log, [&](std::string&) {
    auto made = std::make_unique<audio::RecordingAudioServer>();
    // The address is noted before ownership moves away. Comparing it is what proves the point,
    // because the fallback is a RecordingAudioServer too and the type alone would not tell them
    // apart.
    opened = made.get();
    return std::unique_ptr<AudioServer>(std::move(made));
  });
  EXPECT_EQ(server.get(), opened);
  EXPECT_TRUE(log.entries().empty());
}

TEST(DeviceAudioServer, AnUnknownDeviceDoesNotOpenAndSaysWhich) {
  std::string whyNot;
  EXPECT_EQ(audio::DeviceAudioServer::open("Torvane test: no such device", whyNot), nullptr);
  EXPECT_EQ(whyNot, "the sound device \"Torvane test: no such device\" could not be opened");
}

}  // namespace
