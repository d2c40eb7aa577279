// Experience orbs on three peers: each peer has its own copy and sees the
// touch, but only the master decides whom an orb counts for, so the level
// rises once; a scattered orb settles before it can be taken, flies to its
// collector and goes a second after the touch.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_system.h"
#include "audio/recording_server.h"
#include "combat/bullet.h"
#include "combat/damage.h"
#include "common/held_bots.h"
#include "common/trace_capture.h"
#include "content/pickups.h"
#include "match/match_fixture.h"
#include "scene/pool_manager.h"
#include "pickups/powerup_level.h"

using namespace match_test;

namespace {

constexpr size_t kPeers = 3;
constexpr size_t kCollectorPeer = 1;
constexpr double kFrame = engine::Time::kFixedFrame;
const glm::vec3 kBesideTheUnit{0.9f, 0.2f, 0};  // within the orb's reach once it has settled
// An orb can be collected this long after it spawned, and goes this long after the touch.
constexpr double kSettleDelay = 1.5;
constexpr double kDespawnDelay = 1;
constexpr int32_t kDroppedBy = 4321;  // the view of a unit that died, as far as the orbs know

class Orbs : public ::testing::Test {
 protected:
  Orbs() : s(onlinePeers(kPeers)) {
    EXPECT_TRUE(seatInPeace(s));
    s.run(1);
    seat = localSeat(s.peer(kCollectorPeer));
    for (size_t i = 0; i < kPeers; ++i) traces.push_back(std::make_unique<test_support::TraceCapture>(s.peer(i)));
  }
  // Every peer (or those named) drops its own copy of a one-point orb beside
  // its copy of the collector, named alike as a death's scatter names them.
  std::vector<pickups::PowerupLevel*> dropOrbs(std::vector<size_t> on = {0, 1, 2}) {
    std::vector<pickups::PowerupLevel*> orbs;
    for (size_t i : on) {
      engine::World& w = s.peer(i);
      engine::World::Scope in(w);
      glm::vec3 at = unitInSeat(w, seat)->transform().position() + kBesideTheUnit;
      engine::SceneObject* copy = scene::PoolManager::Spawn(*w.templateObject(content::orbTemplate(0)), at, glm::quat(1, 0, 0, 0));
      orbs.push_back(copy->component<pickups::PowerupLevel>());
      orbs.back()->tag = {kDroppedBy, 1, 0};
    }
    return orbs;
  }
  int level(size_t peer = 0) { return roomArray(s.peer(peer), connection::keys::kScore)[static_cast<size_t>(seat)]; }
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

TEST_F(Orbs, AnOrbTouchedOnEveryPeerCountsOnceAndOnlyTheMasterSaysSo) {
  int before = level();
  std::vector<size_t> soundsBefore;
  for (size_t i = 0; i < kPeers; ++i) soundsBefore.push_back(orbSounds(i));
  std::vector<pickups::PowerupLevel*> orbs = dropOrbs();
  s.run(kSettleDelay - 0.1);
  EXPECT_EQ(level(), before) << "not collectable before it has settled";
  for (auto* orb : orbs) EXPECT_FALSE(orb->triggered);
  s.run(0.5);
  for (size_t i = 0; i < kPeers; ++i) {
    SCOPED_TRACE("peer " + std::to_string(i + 1));
    EXPECT_TRUE(orbs[i]->triggered) << "every peer sees the touch";
    EXPECT_EQ(orbSounds(i), soundsBefore[i] + 1);
    auto collected = traces[i]->events("orb");
    ASSERT_EQ(collected.size(), i == 0 ? 1u : 0u);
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

// The master goes before it answers the claims (it has no copy of the orb,
// as if they were lost with it): the claimants ask the next master, and the
// orb counts once.
TEST_F(Orbs, ClaimsTheMasterLeftUnansweredGoToTheNextMaster) {
  const int before = level(kCollectorPeer);
  std::vector<pickups::PowerupLevel*> orbs = dropOrbs({1, 2});
  s.run(kSettleDelay + 0.5);
  EXPECT_EQ(level(kCollectorPeer), before);
  for (auto* orb : orbs) EXPECT_FALSE(orb->triggered) << "nobody granted it";
  const net::PeerNumber gone = masterOf(s.peer(1));
  s.removePeer(0);
  ASSERT_TRUE(runUntil(s, 5, [&] { return masterOf(s.peer(1)) != gone && masterOf(s.peer(2)) != gone; }));
  s.run(kDespawnDelay + 0.5);
  EXPECT_EQ(level(kCollectorPeer), before + 1);
  EXPECT_EQ(level(2), before + 1);
  size_t lines = 0;
  for (size_t i : {1u, 2u}) {
    EXPECT_FALSE(orbs[i - 1]->sceneObject().activeInTree()) << "collected and gone on peer " << i + 1;
    lines += traces[i]->events("orb").size();
  }
  EXPECT_EQ(lines, 1u);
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

namespace {

constexpr int kBotSeat = 7;
constexpr int kBotLevel = 8;  // a fresh bot: its death scatters eight orbs worth 1
// Open ground away from every seat and spawner: the bot dies here, so that no
// unit (its replacement least of all) meets the orbs before the test moves them.
constexpr float kOpenGroundX = 8, kOpenGroundZ = 6;

// On which peer's unit each peer's copies of a death's orbs lie once they
// have settled: the unit that meets each peer's copy first.
struct Contest {
  std::string name;
  std::array<size_t, kPeers> meets;  // on peer i, beside the unit of peer meets[i]
  net::LinkConditions link;          // each way, once the peers are seated
};

void PrintTo(const Contest& c, std::ostream* out) { *out << c.name; }

class ContestedOrbs : public testing::TestWithParam<Contest> {
 protected:
  ContestedOrbs() : s(onlinePeers(kPeers)) {
    EXPECT_TRUE(seatInPeace(s));
    s.run(1);
    for (size_t i = 0; i < kPeers; ++i) {
      seats[i] = localSeat(s.peer(i));
      traces.push_back(std::make_unique<test_support::TraceCapture>(s.peer(i)));
    }
  }
  engine::World& master() { return s.peer(0); }
  void moveTheBotAside() {
    engine::World::Scope in(master());
    engine::Transform& body = unitInSeat(master(), kBotSeat)->transform();
    body.setPosition({kOpenGroundX, body.position().y, kOpenGroundZ});
  }
  // The master judges the killing hit on the bot, from the unit of peer 2.
  void killTheBot() {
    killWithAShot(master(), *unitInSeat(master(), kBotSeat), unitInSeat(master(), seats[1]));
  }
  // A peer's copies of the death's orbs that still lie about.
  std::vector<pickups::PowerupLevel*> lyingOrbs(size_t peer) {
    engine::World& w = s.peer(peer);
    engine::World::Scope in(w);
    std::vector<pickups::PowerupLevel*> out;
    for (auto* orb : w.findAll<pickups::PowerupLevel>())
      if (orb->sceneObject().name().starts_with(content::orbTemplate(0) + "(Clone)") && !orb->triggered) out.push_back(orb);
    return out;
  }
  void holdEveryBot() {
    for (size_t i = 0; i < kPeers; ++i) test_support::holdBots(s.peer(i));
  }
  app::Session s;
  std::array<int, kPeers> seats{};
  std::vector<std::unique_ptr<test_support::TraceCapture>> traces;
};

}  // namespace

// Every peer sees the touch of its own copy, and on each the first unit to
// meet it may be another: still each orb's worth goes to one unit, once, on
// every peer alike, and no copy is left lying anywhere.
TEST_P(ContestedOrbs, EachOrbCountsForExactlyOneUnit) {
  const Contest& c = GetParam();
  moveTheBotAside();
  s.run(0.5);  // every peer sees it there
  s.loopback()->setOptions({0, net::LinkPair::both(c.link), 7});
  const std::vector<int> before = roomArray(master(), connection::keys::kScore);
  ASSERT_EQ(before[kBotSeat], kBotLevel);
  killTheBot();
  // Every peer has scattered its orbs and they have settled, a round trip and more later.
  ASSERT_TRUE(runUntil(s, 10, [&] {
    holdEveryBot();
    for (size_t i = 0; i < kPeers; ++i)
      if (lyingOrbs(i).size() != static_cast<size_t>(kBotLevel)) return false;
    return true;
  }));
  s.run(kSettleDelay + 0.1);
  for (size_t i = 0; i < kPeers; ++i) {
    engine::World::Scope in(s.peer(i));
    glm::vec3 at = unitInSeat(s.peer(i), seats[c.meets[i]])->transform().position() + kBesideTheUnit;
    for (auto* orb : lyingOrbs(i)) orb->transform().setPosition(at);
  }
  s.run(3);
  s.loopback()->setOptions({});
  s.run(3);  // what is still on its way lands
  const std::vector<int> after = roomArray(master(), connection::keys::kScore);
  int rise = 0, collected = 0;
  for (size_t i = 0; i < kPeers; ++i) {
    SCOPED_TRACE("peer " + std::to_string(i + 1));
    rise += after[static_cast<size_t>(seats[i])] - before[static_cast<size_t>(seats[i])];
    EXPECT_TRUE(lyingOrbs(i).empty()) << "every copy was collected";
    EXPECT_EQ(roomArray(s.peer(i), connection::keys::kScore), after) << "every peer tells the same levels";
    for (auto& orb : traces[i]->events("orb")) collected += orb["amount"].get<int>();
  }
  EXPECT_EQ(rise, kBotLevel) << "eight orbs worth 1 each: no orb counted twice, none for nobody";
  EXPECT_EQ(collected, kBotLevel) << "one orb line per orb";
}

const net::LinkConditions kPhone{0.06, 0.02, 0.05};

INSTANTIATE_TEST_SUITE_P(
    WhoMeetsWhichCopy, ContestedOrbs,
    testing::Values(Contest{"EachCopyFirstMeetsAnotherPeersUnit", {1, 2, 0}, {}},
                    Contest{"EachCopyFirstMeetsItsOwnPeersUnit", {0, 1, 2}, {}},
                    Contest{"AnotherPeersUnitOnAPhoneNetwork", {1, 2, 0}, kPhone},
                    Contest{"ItsOwnPeersUnitOnAPhoneNetwork", {0, 1, 2}, kPhone}),
    [](const testing::TestParamInfo<Contest>& info) { return info.param.name; });
