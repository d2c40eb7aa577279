#pragma once
// The real menu scene on one device whose preferences live in a file, with a
// connection that never answers, so that starting a match online waits for
// as long as a test wants.

#include <gtest/gtest.h>

#include "audio/audio_system.h"
#include "audio/recording_server.h"
#include "common/scratch_folder.h"
#include "connection/net_access.h"
#include "connection/room_door.h"
#include "connection/network_manager.h"
#include "content/menu_scene.h"
#include "content/scenes.h"
#include "engine/world.h"
#include "frontend/audio_manager.h"
#include "frontend/ui_main.h"
#include "net/network.h"
#include "progression/upgrade_manager.h"

namespace menu_test {

constexpr double kFrame = engine::Time::kFixedFrame;

// A server that never greets us.
class SilentTransport : public net::ClientTransport {
 public:
  void open() override {}
  void send(net::Channel, net::Packet) override {}
  void close() override {}
  bool poll(net::TransportEvent&) override { return false; }
};

class Menu : public ::testing::Test {
 protected:
  Menu() : scope(world) {
    world.setPrefs(engine::Prefs(file()));
    world.system<net::Network>().setTransportFactory(
        [](const std::string&, uint16_t) { return std::make_unique<SilentTransport>(); });
    // Short stand-ins for the synthesised tracks, which the program loads at start-up.
    for (const char* track : {"music_menu", "music_match"})
      audio().addClip(audio::Clip{track, audio::kDefaultSampleRate, std::vector<float>(4410, 0.0f)});
    content::registerContent(world);
  }
  // Loads the menu and runs its first frame, in which it starts.
  void startMenu() {
    world.loadSceneNow(content::kMenuScene);
    world.step(kFrame);
  }
  void unlock(int entries) {
    for (int i = 0; i < entries; ++i) world.prefs().setInt(std::string(progression::upgradeManager::upgradeList[i]), 0);
  }
  frontend::UIMain& menu() { return *world.findFirst<frontend::UIMain>(); }
  content::MenuLinks& links() { return *world.findFirst<content::MenuLinks>(); }
  audio::SoundPlayer& music() { return *frontend::AudioManager::GetInstance()->musicSource; }
  audio::AudioServer& audio() { return world.system<audio::AudioSystem>().server(); }
  // The clip of the music player's voice, "" when it plays nothing.
  std::string musicHeard() {
    if (!music().isPlaying()) return "";
    return audio().clipName(music().clip);
  }
  engine::Prefs stored() {
    engine::Prefs saved(file());
    engine::Log log;
    EXPECT_TRUE(saved.load(log));
    return saved;
  }
  std::filesystem::path file() const { return dir.file("prefs.json"); }
  net::RoomClient& room() { return connection::room(); }

  test_support::ScratchFolder dir;
  engine::World world{7};
  engine::World::Scope scope;
};

}  // namespace menu_test
