// A death as three peers see it: every peer hides the unit, scatters its own
// orbs worth the unit's level and shows the wreck; the master replaces a dead
// bot at once; a dead human's own peer names the killer, watches it for the
// respawn time and goes back to the menu.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/audio_system.h"
#include "audio/recording_server.h"
#include "combat/bullet.h"
#include "combat/damage.h"
#include "combat/death_news.h"
#include "combat/unit_death.h"
#include "combat/unit_calls.h"
#include "common/held_bots.h"
#include "common/trace_capture.h"
#include "content/pickups.h"
#include "content/scenes.h"
#include "frontend/follow_target.h"
#include "match/match_fixture.h"
#include "scene/pool_manager.h"
#include "scene/pool_particle.h"
#include "pickups/powerup_level.h"

using namespace match_test;

namespace {

constexpr size_t kPeers = 3;
constexpr int kBotSeat = 7;
constexpr float kOpenGroundX = 8, kOpenGroundZ = 6;  // away from every seat and spawner

// Three online peers seated, nobody moving or fighting unless a test says so.
class ThreePeerDeaths : public ::testing::Test {
 protected:
  ThreePeerDeaths() : s(onlinePeers(kPeers)) {
    EXPECT_TRUE(seatInPeace(s));
    s.run(0.5);
    for (size_t i = 0; i < kPeers; ++i) {
      traces.push_back(std::make_unique<test_support::TraceCapture>(s.peer(i)));
      news.emplace_back();
      heard.push_back(combat::deathNews(s.peer(i)).subscribe([this, i](const combat::Death& d) {
        engine::World::Scope in(s.peer(i));
        combat::Player* dying = unitSeated(s.peer(i), d.team);
        news[i].push_back({d, dying && !dying->sceneObject().activeFlag()});
      }));
    }
  }
  engine::World& master() { return s.peer(0); }
  // The unit in a seat, shown or hidden (a dead one is hidden until it goes).
  static combat::Player* unitSeated(engine::World& world, int seat) {
    engine::World::Scope in(world);
    for (combat::Player* p : world.findAll<combat::Player>(true))
      if (!p->sceneObject().destroyQueued() && p->team() == seat) return p;
    return nullptr;
  }
  combat::Player& humanOf(size_t peer, size_t onPeer) { return *unitInSeat(s.peer(onPeer), localSeat(s.peer(peer))); }
  // The master judges one hit on its copy of the victim, from its copy of the shooter.
  void killOnMaster(int victimSeat, combat::Player* shooter) {
    killWithAShot(master(), *unitInSeat(master(), victimSeat), shooter);
  }
  void setLevel(int seat, int level) {
    engine::World::Scope in(master());
    auto score = *connection::RoomExtensions::GetScore(connection::room());
    connection::RoomExtensions::AddScore(connection::room(), seat, level - score[static_cast<size_t>(seat)]);
  }
  template <class Kind>
  static int activeCopies(engine::World& world, const std::string& templateName) {
    engine::World::Scope in(world);
    int n = 0;
    for (Kind* k : world.findAll<Kind>())
      if (k->sceneObject().name().starts_with(templateName + "(Clone)")) ++n;  // pooled copies are numbered
    return n;
  }
  static std::vector<audio::RecordingAudioServer::Played> heardClip(engine::World& world, const std::string& clip) {
    std::vector<audio::RecordingAudioServer::Played> out;
    for (auto& p : world.system<audio::AudioSystem>().recorder()->played())
      if (p.clip == clip) out.push_back(p);
    return out;
  }
  // What a peer shows of the deaths so far: orbs of the two lowest tiers, wrecks, explosions heard.
  struct Shown {
    int big, small, wrecks;
    size_t blasts;
  };
  Shown shown(size_t i) {
    return {activeCopies<pickups::PowerupLevel>(s.peer(i), content::orbTemplate(1)),
            activeCopies<pickups::PowerupLevel>(s.peer(i), content::orbTemplate(0)),
            activeCopies<scene::PoolParticle>(s.peer(i), "Wreck Blast"), heardClip(s.peer(i), "explosion").size()};
  }
  // Since `before`: a death at level 24 (16 + 8) shows eight orbs of each tier, one wreck and one explosion.
  void expectALevel24Death(size_t i, const Shown& before) {
    Shown now = shown(i);
    EXPECT_EQ(now.big - before.big, 8);
    EXPECT_EQ(now.small - before.small, 8);
    EXPECT_EQ(now.wrecks - before.wrecks, 1);
    EXPECT_EQ(now.blasts, before.blasts + 1);
  }
  struct Heard {
    combat::Death death;
    bool hidden;  // the unit was already hidden when the news went out
  };
  app::Session s;
  std::vector<std::unique_ptr<test_support::TraceCapture>> traces;
  std::vector<std::vector<Heard>> news;
  std::vector<engine::Subscription> heard;
};

}  // namespace

TEST_F(ThreePeerDeaths, EveryPeerHidesADeadBotScattersItsOrbsAndShowsTheWreckAndTheMasterReplacesIt) {
  setLevel(kBotSeat, 24);
  s.run(0.3);
  std::vector<Shown> before;
  for (size_t i = 0; i < kPeers; ++i) before.push_back(shown(i));
  combat::Player* old = unitInSeat(master(), kBotSeat);
  glm::vec3 at = old->transform().position();
  int killerSeat = localSeat(s.peer(1));
  killOnMaster(kBotSeat, &humanOf(1, 0));
  EXPECT_NE(unitInSeat(master(), kBotSeat), old) << "replaced within the frame of the death";
  s.run(0.3);
  for (size_t i = 0; i < kPeers; ++i) {
    SCOPED_TRACE("peer " + std::to_string(i + 1));
    ASSERT_EQ(news[i].size(), 1u);
    EXPECT_TRUE(news[i][0].hidden);
    EXPECT_EQ(news[i][0].death.by, killerSeat);
    auto deaths = traces[i]->events("death");
    ASSERT_EQ(deaths.size(), 1u);
    EXPECT_EQ(deaths[0]["team"], kBotSeat);
    EXPECT_EQ(deaths[0]["by"], killerSeat);
    EXPECT_EQ(deaths[0]["level"], 24);
    int hitsOnTheBot = 0;
    for (auto& h : traces[i]->events("hit")) hitsOnTheBot += h["team"] == kBotSeat;
    EXPECT_EQ(hitsOnTheBot, i == 0 ? 1 : 0) << "only the master judges hits";
    // Every peer its own orbs.
    expectALevel24Death(i, before[i]);
    auto blasts = heardClip(s.peer(i), "explosion");
    ASSERT_FALSE(blasts.empty());
    EXPECT_FLOAT_EQ(blasts.back().settings.volume, 0.1f) << "a unit blows up at a tenth of full volume";
    EXPECT_LT(glm::distance(blasts.back().settings.position, at), 0.5f);
    combat::Player* fresh = unitInSeat(s.peer(i), kBotSeat);
    ASSERT_NE(fresh, nullptr) << "a fresh bot in the seat";
    EXPECT_TRUE(fresh->isAlive);
    EXPECT_TRUE(fresh->upgrades.empty());
    EXPECT_EQ(roomArray(s.peer(i), connection::keys::kScore)[kBotSeat], 8);
    EXPECT_EQ(roomArray(s.peer(i), connection::keys::kBotSize)[kBotSeat], 1);
  }
}

// The master's own human dies to a shot whose unit is gone (a bot replaced
// while its shot flew): the death call names nobody, yet it is a death and
// not the human leaving, so every peer shows it with its orbs.
TEST_F(ThreePeerDeaths, AHumanOnTheMasterKilledByAShotWithoutAUnitDiesOnEveryPeer) {
  const int seat = localSeat(master());
  setLevel(seat, 24);
  s.run(0.3);
  std::vector<Shown> before;
  for (size_t i = 0; i < kPeers; ++i) before.push_back(shown(i));
  killOnMaster(seat, nullptr);
  s.run(0.3);
  for (size_t i = 0; i < kPeers; ++i) {
    SCOPED_TRACE("peer " + std::to_string(i + 1));
    ASSERT_EQ(news[i].size(), 1u) << "every peer tells the death";
    EXPECT_TRUE(news[i][0].hidden);
    EXPECT_EQ(news[i][0].death.team, seat);
    EXPECT_EQ(news[i][0].death.by, -1);
    EXPECT_EQ(news[i][0].death.level, 24);
    expectALevel24Death(i, before[i]);
    EXPECT_TRUE(traces[i]->events("removed").empty()) << "nobody takes the unit out as a leaver's";
  }
}

// A level change of the victim crosses its death on the way (its owner took
// an orb just as the master judged the killing hit): every peer tells the
// level the master judged the death at, so every peer scatters the same orbs.
TEST_F(ThreePeerDeaths, EveryPeerTellsTheLevelTheMasterJudgedTheDeathAt) {
  const int seat = localSeat(s.peer(1));
  setLevel(seat, 20);
  s.run(0.3);
  {
    engine::World::Scope in(s.peer(1));
    connection::RoomExtensions::AddScore(connection::room(), seat, 1);
  }
  killOnMaster(seat, unitInSeat(master(), kBotSeat));
  s.run(0.5);
  for (size_t i = 0; i < kPeers; ++i) {
    SCOPED_TRACE("peer " + std::to_string(i + 1));
    ASSERT_FALSE(news[i].empty());
    EXPECT_EQ(news[i][0].death.team, seat);
    EXPECT_EQ(news[i][0].death.level, 20);
  }
}

// The human on peer 2 is killed by the master's bot: that peer names the bot,
// watches it, and five seconds later leaves for the menu; its seat gets a bot.
TEST_F(ThreePeerDeaths, ADeadHumanWatchesItsKillerForFiveSecondsThenGoesBackToTheMenu) {
  int seat = localSeat(s.peer(1));
  {  // it dies away from its spawn, where the bot that takes the seat would collect its orbs
    engine::World::Scope in(s.peer(1));
    engine::Transform& body = unitInSeat(s.peer(1), seat)->transform();
    body.setPosition({kOpenGroundX, body.position().y, kOpenGroundZ});
  }
  s.run(0.3);
  combat::Player& killer = *unitInSeat(master(), kBotSeat);
  killOnMaster(seat, &killer);
  s.run(0.2);
  engine::World& dead = s.peer(1);
  combat::Player& unitThere = *unitSeated(dead, seat);
  combat::Player& killerThere = *unitInSeat(dead, kBotSeat);
  {
    engine::World::Scope in(dead);
    auto* gm = connection::GameManager::GetInstance();
    EXPECT_EQ(gm->ui->deathText->text,
              "KILLED BY\n" + connection::PlayerExtensions::GetName(killerThere.GetView()) + "\n");
    ASSERT_TRUE(unitThere.world().findFirst<frontend::FollowTarget>());
    EXPECT_EQ(unitThere.world().findFirst<frontend::FollowTarget>()->target.get(), &killerThere.sceneObject());
  }
  for (size_t i = 0; i < kPeers; ++i) EXPECT_FALSE(unitSeated(s.peer(i), seat)->sceneObject().activeFlag());
  s.run(4.6);
  EXPECT_EQ(dead.activeSceneIndex(), content::kMatchScene);
  s.run(0.5);
  EXPECT_EQ(dead.activeSceneIndex(), content::kMenuScene);
  ASSERT_TRUE(runUntil(s, 2, [&] {
    combat::Player* p = unitInSeat(master(), seat);
    return p && p->isAi;
  })) << "the master seats a bot where the human sat";
  EXPECT_EQ(roomArray(master(), connection::keys::kScore)[static_cast<size_t>(seat)], 8);
}

// Two masters around a change of role may both judge a killing hit: the
// second death call finds the unit dead and changes nothing, so the dead
// human keeps its five seconds and every peer tells one death.
TEST_F(ThreePeerDeaths, ASecondDeathOfADeadUnitChangesNothing) {
  const int seat = localSeat(s.peer(1));
  killOnMaster(seat, unitInSeat(master(), kBotSeat));
  s.run(0.2);
  {
    engine::World::Scope in(master());
    net::send(unitSeated(master(), seat)->GetView(), unit_calls::kRpcPlayerDead, int16_t{0}, int16_t{-1}, int32_t{8},
              int32_t{0}, false);
  }
  s.run(1);
  EXPECT_EQ(s.peer(1).activeSceneIndex(), content::kMatchScene) << "still watching its killer";
  for (size_t i = 0; i < kPeers; ++i) {
    SCOPED_TRACE("peer " + std::to_string(i + 1));
    EXPECT_EQ(news[i].size(), 1u);
    EXPECT_FALSE(unitSeated(s.peer(i), seat)->isAlive);
  }
}

// No killer, or a number that names nobody once cut to 16 bits: the dead
// player is told it was itself, and the camera stays where it was.
TEST_F(ThreePeerDeaths, WithoutAKillerTheDeadHumanReadsYourself) {
  int seat = localSeat(s.peer(1));
  engine::World& dead = s.peer(1);
  combat::Player& unit = *unitInSeat(dead, seat);
  engine::SceneObject* watched = unit.world().findFirst<frontend::FollowTarget>()->target.get();
  {
    engine::World::Scope in(master());
    net::send(unitInSeat(master(), seat)->GetView(), unit_calls::kRpcPlayerDead, combat::deathCallSender(40000),
                  int16_t{-1}, int32_t{0}, int32_t{0}, false);
  }
  s.run(0.2);
  {
    engine::World::Scope in(dead);
    EXPECT_EQ(connection::GameManager::GetInstance()->ui->deathText->text, "KILLED BY\nYOURSELF\n");
  }
  EXPECT_EQ(unit.world().findFirst<frontend::FollowTarget>()->target.get(), watched);
  EXPECT_FALSE(unit.killedBy);
  for (size_t i = 0; i < kPeers; ++i) EXPECT_EQ(traces[i]->events("death").back()["by"], -1);
}
