// Experience orbs on three peers: each peer has its own copy and sees the
// touch, but only the collector's owner adds the value, so the level rises
// once; a scattered orb settles before it can be taken, flies to its
// collector and goes a second after the touch.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/audio_system.h"
#include "audio/recording_server.h"
#include "common/held_bots.h"
#include "common/trace_capture.h"
#include "content/pickups.h"
#include "match/match_fixture.h"
#include "pickups/pool_manager.h"
#include "pickups/powerup_level.h"

using namespace match_test;

namespace {

constexpr size_t kPeers = 3;
constexpr size_t kCollectorPeer = 1;
constexpr double kFrame = engine::Time::kFixedFrame;
const glm::vec3 kBesideTheUnit{0.9f, 0.2f, 0};  // within the orb's reach once it has settled

class Orbs : public ::testing::Test {
 protected:
  Orbs() : s(onlinePeers(kPeers)) {
    EXPECT_TRUE(seatInPeace(s));
    s.run(1);
    seat = localSeat(s.peer(kCollectorPeer));
    for (size_t i = 0; i < kPeers; ++i) traces.push_back(std::make_unique<test_support::TraceCapture>(s.peer(i)));
  }
  // Every peer drops its own copy of a one-point orb beside its copy of the collector.
  std::vector<pickups::PowerupLevel*> dropOrbs() {
    std::vector<pickups::PowerupLevel*> orbs;
    for (size_t i = 0; i < kPeers; ++i) {
      engine::World& w = s.peer(i);
      engine::World::Scope in(w);
      glm::vec3 at = unitInSeat(w, seat)->transform().position() + kBesideTheUnit;
      engine::SceneObject* copy = pickups::PoolManager::Spawn(*w.templateObject(content::orbTemplate(0)), at, glm::quat(1, 0, 0, 0));
      orbs.push_back(copy->component<pickups::PowerupLevel>());
    }
    return orbs;
  }
  int level() { return roomArray(s.peer(0), connection::keys::kScore)[static_cast<size_t>(seat)]; }
  size_t orbSounds(size_t peer) {
    size_t n = 0;
    for (auto& p : s.peer(peer).system<audio::AudioSystem>().recorder()->played()) n += p.clip == "orb";
    return n;
  }
  app::Session s;
  int seat = 0;
  std::vector<std::unique_ptr<test_support::TraceCapture>> traces;
};

}  // namespace

TEST_F(Orbs, AnOrbTouchedOnEveryPeerCountsOnceAndOnlyItsCollectorsOwnerSaysSo) {
  int before = level();
  std::vector<size_t> soundsBefore;
  for (size_t i = 0; i < kPeers; ++i) soundsBefore.push_back(orbSounds(i));
  std::vector<pickups::PowerupLevel*> orbs = dropOrbs();
  s.run(pickups::PowerupLevel::kSettleDelay - 0.1);
  EXPECT_EQ(level(), before) << "not collectable before it has settled";
  for (auto* orb : orbs) EXPECT_FALSE(orb->triggered);
  s.run(0.5);
  for (size_t i = 0; i < kPeers; ++i) {
    SCOPED_TRACE("peer " + std::to_string(i + 1));
    EXPECT_TRUE(orbs[i]->triggered) << "every peer sees the touch";
    EXPECT_EQ(orbSounds(i), soundsBefore[i] + 1);
    auto collected = traces[i]->events("orb");
    ASSERT_EQ(collected.size(), i == kCollectorPeer ? 1u : 0u);
    if (!collected.empty()) {
      EXPECT_EQ(collected[0]["team"], seat);
      EXPECT_EQ(collected[0]["amount"], 1);
    }
  }
  s.run(1);
  for (size_t i = 0; i < kPeers; ++i) {
    EXPECT_EQ(roomArray(s.peer(i), connection::keys::kScore)[static_cast<size_t>(seat)], before + 1) << i;
    EXPECT_FALSE(orbs[i]->sceneObject().activeInTree()) << "back in its pool on peer " << i + 1;
  }
}

// From the touch the orb is two thirds of a second on its way to where the
// collector stood, waits there and goes one second after the touch.
TEST_F(Orbs, ACollectedOrbFliesToItsCollectorAndGoesASecondAfterTheTouch) {
  pickups::PowerupLevel& orb = *dropOrbs()[kCollectorPeer];
  ASSERT_TRUE(runUntil(s, 3, [&] { return orb.triggered; }));
  const glm::vec3 from = orb.pos, to = orb.target;
  ASSERT_GT(glm::distance(from, to), 0.5f);
  auto at = [&] { return orb.transform().position(); };
  struct Case {
    double after;  // seconds since the touch
    float progress;
  };
  const Case flight[] = {{1.0 / 3, 0.5f}, {2.0 / 3, 1}, {0.9, 1}};
  double elapsed = 0;
  for (const Case& c : flight) {
    s.run(c.after - elapsed);
    elapsed = c.after;
    EXPECT_LT(glm::distance(at(), glm::mix(from, to, c.progress)), 0.05f) << c.after << " s after the touch";
  }
  EXPECT_TRUE(orb.sceneObject().activeInTree());
  s.run(1 - elapsed + 2 * kFrame);
  EXPECT_FALSE(orb.sceneObject().activeInTree());
}
