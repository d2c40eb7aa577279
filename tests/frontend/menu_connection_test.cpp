// A connection that fails on the way into a match: the menu shows its error
// window at once, stays usable, and offline play is one press away.
#include "menu_fixture.h"

namespace {

// A server that is not there: the attempt fails as soon as it is looked at.
class UnreachableTransport : public net::ClientTransport {
 public:
  void open() override { failed_ = true; }
  void send(net::Channel, net::Packet) override {}
  void close() override { failed_ = false; }
  // Reports the failure once per open(): the flag is cleared before returning, so the next poll
  // finds nothing until the connection is opened again.
  bool poll(net::TransportEvent& out) override {
    if (!failed_) return false;
    failed_ = false;
    out.kind = net::TransportEvent::Kind::Disconnected;
    out.reason = "server unreachable";
    return true;
  }

 private:
  bool failed_ = false;
};

class LostConnection : public menu_test::Menu {
 protected:
  LostConnection() {
    // The base fixture has already installed its silent transport; this replaces it and counts how
    // often the menu tries to connect.
    world.system<net::Network>().setTransportFactory(
        [this](const std::string&, uint16_t) -> std::unique_ptr<net::ClientTransport> {
          ++attempts;
          return std::make_unique<UnreachableTransport>();
        });
  }
  bool shown(const engine::Ref<engine::SceneObject>& window) { return window && window->activeInTree(); }
  // Looks only at the window's direct children. A missing button throws, which fails the test with
  // its name instead of dereferencing null.
  engine::Button& errorButton(const std::string& name) {
    engine::Transform& window = menu().connectionErrorWindow->transform();
    for (int i = 0; i < window.childCount(); ++i)
      if (window.child(i).sceneObject().name() == name) return *window.child(i).sceneObject().component<engine::Button>();
    throw std::runtime_error("no " + name + " in the error window");
  }
  int attempts = 0;
};

}  // namespace

TEST_F(LostConnection, TheErrorShowsAtOnceAndPlayTriesAgain) {
  startMenu();
  // With the 21 entries of a first start this makes 25, enough to get past the tutorial, so Play
  // goes online.
  unlock(4);
  menu().playButton->click();
  // A tenth of a second is far below the sixty-second time-out, so the error window can only come
  // from the failure itself.
  world.run(0.1);
  EXPECT_FALSE(shown(menu().loadingWindow));
  EXPECT_TRUE(shown(menu().connectionErrorWindow)) << "not a loading window until the time-out";
  ASSERT_TRUE(errorButton("Close").click());
  EXPECT_FALSE(shown(menu().connectionErrorWindow));
  menu().playButton->click();
  world.run(0.1);
  EXPECT_EQ(attempts, 2) << "Play goes online again";
  EXPECT_TRUE(shown(menu().connectionErrorWindow));
}

TEST_F(LostConnection, OfflinePlayIsOnePressAway) {
  startMenu();
  unlock(4);
  menu().playButton->click();
  world.run(0.1);
  ASSERT_TRUE(shown(menu().connectionErrorWindow));
  ASSERT_TRUE(errorButton("Offline").click());
  EXPECT_TRUE(room().isOffline());
  // The scene change takes some frames; the bound of 30 turns a match that never loads into a
  // failed check rather than an endless loop.
  for (int i = 0; i < 30 && world.activeSceneIndex() != content::kMatchScene; ++i) world.step(menu_test::kFrame);
  EXPECT_EQ(world.activeSceneIndex(), content::kMatchScene);
  EXPECT_TRUE(room().inRoom());
}
