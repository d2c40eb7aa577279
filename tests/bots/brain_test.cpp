// A bot's brain on its owner: its first moments, the scan rhythm, line of
// sight, the speed it loses by shooting, roaming and the fall guard.
#include <gtest/gtest.h>

#include <cmath>

#include "bots/random_point.h"
#include "bots/scan_rhythm.h"
#include "bots_fixture.h"
#include "combat/combat_fixture.h"
#include "combat/death_news.h"
#include "content/arena.h"
#include "physics/collider.h"

using namespace bots_test;

namespace {

constexpr float kFrame = static_cast<float>(engine::Time::kFixedFrame);
const glm::vec3 kBeside{1.8f, 0, 0};  // within any scan's reach, outside the bot's body
// The brain's rhythm and speeds as the rules give them.
constexpr double kFirstScanDelay = 2.5;     // a fresh bot's first look round
constexpr float kRoamSpeed = 9;
constexpr float kEngagedSpeed = 4;          // while shooting; it climbs back by one per second
constexpr float kIdleAnimationSpeed = 0.1f; // below this the legs stand still

// Seconds in a row for which a condition held, or did not, as sampled frame by frame.
struct Runs {
  std::vector<double> on, off;
};

Runs sample(app::Session& s, double seconds, const std::function<void()>& beforeFrame, const std::function<bool()>& on) {
  Runs runs;
  bool state = on();
  double since = 0, t = 0;
  bool first = true;  // the run under way at the start has an unknown beginning
  for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
    beforeFrame();
    s.step();
    t += kFrame;
    if (on() == state) continue;
    if (!first) (state ? runs.on : runs.off).push_back(t - since);
    first = false;
    state = !state;
    since = t;
  }
  return runs;
}

std::vector<std::string> upgradesNamed(int count) {
  static const char* names[] = {"Rocket", "Lightning", "Red Matter", "Sonic Wave", "Railgun", "Plasma", "Thunder",
                                "Rocket x3", "Lightning x3", "Red Matter x3", "Sonic Wave x3", "Railgun x3"};
  return std::vector<std::string>(names, names + count);
}

}  // namespace

TEST_F(OneBrain, AFreshBotStartsInItsSpawnAreaRoamsAtOnceAndLooksRoundAfterTwoAndAHalfSeconds) {
  combat::Player* old = &unit(3);
  {
    engine::World::Scope in(w());
    brain(3).KillBot(true);
  }
  ASSERT_TRUE(runUntil(s, 0.2, [&] { return unitInSeat(w(), 3) != old && unit(3).started(); }));
  combat::Player& fresh = unit(3);
  bots::BotOverride& b = brain(3);
  {
    engine::World::Scope in(w());
    physics::Bounds area = connection::GameManager::GetInstance()->teams[3].spawn->component<physics::BoxCollider>()->bounds();
    glm::vec3 at = fresh.transform().position();
    EXPECT_TRUE(at.x >= area.min.x && at.x <= area.max.x && at.z >= area.min.z && at.z <= area.max.z);
  }
  s.step();
  EXPECT_TRUE(b.agent->hasPath() || b.agent->pathPending()) << "a roaming destination on its first frame";
  setShared(local(), 10, 250);
  double started = w().time().timeExact() - kFrame;
  double firstSeen = -1;
  for (int i = 0; i < 200 && firstSeen < 0; ++i) {
    pinBeside(local(), fresh, kBeside);
    s.step();
    if (!b.inRange.empty()) firstSeen = w().time().timeExact();
  }
  EXPECT_NEAR(firstSeen - started, kFirstScanDelay, 2 * kFrame);
}

// The human next to the bot all along, so every scan sees it: a burst lasts
// its scans, half a second each, then the bot looks away for its pause.
TEST_F(OneBrain, OfflineBurstsAndPausesFollowTheLocalPlayersUpgrades) {
  struct Case {
    int held;
    double burstSeconds, shortestPause, longestPause, sampleSeconds;
  };
  const Case cases[] = {{5, 2 * 0.5, 7.5, 14, 45}, {12, 10 * 0.5, 0.5, 0.5, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.held) + " upgrades");
    local().upgrades = upgradesNamed(c.held);
    setShared(local(), 10, 250);
    combat::Player& bot = unit(kWatched);
    bots::BotOverride& b = brain(kWatched);
    Runs runs = sample(
        s, c.sampleSeconds, [&] { pinBeside(local(), bot, kBeside); }, [&] { return !b.inRange.empty(); });
    ASSERT_GE(runs.on.size(), 2u);
    ASSERT_GE(runs.off.size(), 2u);
    for (double on : runs.on) EXPECT_NEAR(on, c.burstSeconds, 2 * kFrame);
    for (double off : runs.off) {
      EXPECT_GE(off, c.shortestPause - 2 * kFrame);
      EXPECT_LE(off, c.longestPause + 2 * kFrame);
    }
  }
}

TEST(ScanRhythm, OfflineByTheLocalUpgradeCount) {
  struct Case {
    int held, burst;
    float shortest, longest;
  };
  const Case cases[] = {{0, 2, 7.5f, 14}, {6, 2, 7.5f, 14}, {7, 3, 5.5f, 10}, {9, 3, 5.5f, 10},
                        {10, 4, 3.5f, 6.5f}, {11, 4, 3.5f, 6.5f}, {12, 10, 0.5f, 0.5f}, {20, 10, 0.5f, 0.5f}};
  for (const Case& c : cases) {
    bots::ScanRhythm r = bots::offlineRhythm(c.held);
    EXPECT_EQ(r.burst, c.burst) << c.held;
    EXPECT_EQ(r.shortestPause, c.shortest) << c.held;
    EXPECT_EQ(r.longestPause, c.longest) << c.held;
  }
}

// The bot engages the first enemy in its list that no obstacle hides, one per frame.
TEST_F(OneBrain, AnEnemyBehindAnObstacleIsNotEngagedOneInClearViewIs) {
  combat::Player& bot = unit(kWatched);
  bots::BotOverride& b = brain(kWatched);
  {
    engine::World::Scope in(w());
    b.stopAllRoutines();  // the test fills the list itself
    b.agent->setEnabled(false);
  }
  combat_test::ShotRecorder shots(bot);
  auto stand = [&](combat::Player& p, glm::vec3 at) {
    engine::World::Scope in(w());
    p.transform().setPosition(at);
  };
  stand(bot, {-6, 0, 0});
  combat::Player& hidden = unit(2);   // across the central block
  combat::Player& inView = unit(4);
  combat::Player& alsoInView = unit(5);
  stand(hidden, {6, 0, 0});
  stand(inView, {-6, 0, 6});
  stand(alsoInView, {-6, 0, -6});
  s.step();
  struct Case {
    std::vector<combat::Player*> list;
    int shotsFired;
    int16_t heading;
  };
  const Case cases[] = {
      {{&hidden, &inView}, 1, 0},          // straight along +z
      {{&hidden}, 0, 0},                   // nobody to engage: nothing changes
      {{&alsoInView, &inView}, 1, 180},    // the first in view, not the nearest
  };
  for (const Case& c : cases) {
    size_t before = shots.shots.size();
    b.inRange.clear();
    for (combat::Player* p : c.list) b.inRange.emplace_back(p->sceneObject());
    bot.netState.turretRotation = 0;
    bot.nextFire = 0;
    s.step();
    EXPECT_EQ(static_cast<int>(shots.shots.size() - before), c.shotsFired);
    EXPECT_EQ(std::abs(bot.netState.turretRotation), c.heading);
    if (c.shotsFired) EXPECT_EQ(b.agent->speed, kEngagedSpeed);
  }
}

// A bot looks from where the bot stands to where the enemy stands, both at
// their feet: cover lower than a unit hides it all the same, whether the
// two stand on the floor or rest a few thousandths into it, as bodies that
// the physics holds up do. Across the open floor the bot engages.
TEST_F(OneBrain, LowCoverBetweenTwoUnitsHidesOneFromTheOther) {
  combat::Player& bot = unit(kWatched);
  combat::Player& enemy = unit(2);
  bots::BotOverride& b = brain(kWatched);
  engine::SceneObject* cover = nullptr;
  {
    engine::World::Scope in(w());
    b.stopAllRoutines();  // the test fills the list itself
    b.agent->setEnabled(false);
    // Knee high, on a line along x that no cover of the arena crosses.
    cover = &content::buildCover(w(), "Low Cover", {0, 0.25f, -8}, {1, 0.5f, 4});
  }
  combat_test::ShotRecorder shots(bot);
  struct Case {
    const char* what;
    bool behindCover;
    float feet;  // the height both stand at
    int shotsFired;
  };
  const Case cases[] = {
      {"low cover, on the floor", true, 0, 0},
      {"low cover, resting into the floor", true, -0.004f, 0},
      {"open floor", false, 0, 1},
      {"open floor, resting into the floor", false, -0.004f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      engine::World::Scope in(w());
      cover->setActive(c.behindCover);
      bot.transform().setPosition({-4, c.feet, -8});
      enemy.transform().setPosition({4, c.feet, -8});
    }
    b.inRange.clear();
    s.step();
    size_t before = shots.shots.size();
    b.inRange.emplace_back(enemy.sceneObject());
    bot.nextFire = 0;
    s.step();
    EXPECT_EQ(static_cast<int>(shots.shots.size() - before), c.shotsFired);
  }
}

// Shooting slows the bot to 4; without shooting it climbs back by one per second.
TEST_F(OneBrain, AfterShootingTheSpeedClimbsBackToNineInFiveSeconds) {
  bots::BotOverride& b = brain(kWatched);
  {
    engine::World::Scope in(w());
    b.stopAllRoutines();
    b.inRange.clear();
  }
  b.agent->speed = kEngagedSpeed;
  s.run(4.9);
  EXPECT_LT(b.agent->speed, kRoamSpeed);
  s.run(0.15);
  EXPECT_GE(b.agent->speed, kRoamSpeed);
  EXPECT_LT(b.agent->speed, kRoamSpeed + 2 * kFrame);
}

// Destinations come from the upright disc round the centre: they keep the
// centre's z (whatever its height) and spread along x as far as the range.
// Off the mesh in every try, the bot heads for the origin. The lines chosen
// run clear of the cover, so the mesh lies under every drawn point.
TEST_F(OneBrain, RoamingDestinationsLieAlongXThroughTheirCentre) {
  struct Case {
    glm::vec3 centre;
    float range;
    float z, leastX, mostX;  // where every destination lies
    bool spreads;
  };
  const Case cases[] = {
      {{-10, 0, -8}, 9, -8, -19, -1, true},
      {{10, 1, 8}, 18, 8, -8, 28, true},  // a spawn point stands a unit up
      {{0, 0, 200}, 9, 0, 0, 0, false},   // beyond the walls: the origin
  };
  bots::BotOverride& b = brain(kWatched);
  constexpr int kDraws = 200;
  engine::World::Scope in(w());
  for (const Case& c : cases) {
    SCOPED_TRACE("centre z " + std::to_string(c.centre.z));
    float sum = 0, squares = 0;
    for (int i = 0; i < kDraws; ++i) {
      glm::vec3 p;
      b.RandomPoint(c.centre, c.range, p);
      EXPECT_LT(glm::distance(p, b.agent->destination()), 1e-3f) << "the agent heads where the point is";
      EXPECT_NEAR(p.z, c.z, 1e-3f);
      EXPECT_GE(p.x, c.leastX - 1e-3f);
      EXPECT_LE(p.x, c.mostX + 1e-3f);
      sum += p.x;
      squares += p.x * p.x;
    }
    float variance = squares / kDraws - (sum / kDraws) * (sum / kDraws);
    // Uniform over the disc, the variance along x is a quarter of the range squared.
    if (c.spreads) {
      EXPECT_GT(variance, c.range * c.range / 8) << "across x";
    }
  }
}

TEST_F(OneBrain, ABotBelowTheArenaIsReplacedAtOnce) {
  std::vector<combat::Death> news;
  auto heard = combat::deathNews(w()).subscribe([&](const combat::Death& d) { news.push_back(d); });
  combat::Player* fallen = &unit(kWatched);
  {
    engine::World::Scope in(w());
    fallen->transform().setPosition({0, -4, 0});
  }
  s.step();
  s.step();
  combat::Player* next = unitInSeat(w(), kWatched);
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, fallen);
  EXPECT_EQ(match_test::roomArray(w(), connection::keys::kBotSize)[kWatched], 1);
  ASSERT_EQ(news.size(), 1u);
  EXPECT_TRUE(news[0].fell);
  EXPECT_EQ(news[0].team, kWatched);
}

// A roaming bot never stands about for long: arriving gives the next
// destination, and a bot that stands short of its destination (one taken
// over where it stands, or one whose way is blocked) moves on once it has
// stood for a second.
TEST_F(OneBrain, ARoamingBotMovesOnWhenItArrivesOrStandsForASecond) {
  bots::BotOverride& b = brain(kWatched);
  {
    engine::World::Scope in(w());
    b.stopAllRoutines();  // nobody in sight: it only roams
    b.inRange.clear();
  }
  std::vector<glm::vec3> destinations{b.targetPoint};
  for (int i = 0; i < 30 * 60; ++i) {
    s.step();
    if (b.targetPoint != destinations.back()) destinations.push_back(b.targetPoint);
  }
  EXPECT_GE(destinations.size(), 4u) << "arrivals";

  glm::vec3 unreached{1000, 0, 1000};
  {
    engine::World::Scope in(w());
    b.agent->resetPath();  // brakes and stands where it is
    b.targetPoint = unreached;
  }
  ASSERT_TRUE(runUntil(s, 3, [&] { return b.anim->speed < kIdleAnimationSpeed; }));
  b.idleTimer = 0;
  s.run(0.9);
  EXPECT_EQ(b.targetPoint, unreached) << "still standing";
  EXPECT_LT(b.anim->speed, kIdleAnimationSpeed);
  s.run(0.3);
  EXPECT_NE(b.targetPoint, unreached) << "a second of standing";
}
