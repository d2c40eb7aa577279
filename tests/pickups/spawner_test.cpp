// Pickup spawners in the real match scene: placement, refill on the shared
// clock, master changes and late joiners.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "audio/audio_system.h"
#include "audio/recording_server.h"

#include "common/held_bots.h"
#include "content/pickups.h"
#include "pickups/pickup_calls.h"
#include "spawner_fixture.h"

using namespace spawner_test;
using match_test::onlinePeers;
using match_test::unitInSeat;

namespace {

// Drives whole sessions of one to three peers and compares the same spawner across them. The tests
// share one pattern: seat the players, shorten or fix the respawn time, let a bot empty a spawner,
// then run the session until it is refilled and compare the elapsed shared time with the respawn
// time. Between the taking and the refill a test may hand over the master role, remove the master
// or let a peer join. Times are compared within a few frames, because sessions advance in steps
// and calls need time to cross the network.
constexpr double kFrame = engine::Time::kFixedFrame;
constexpr int kRespawn = 10;
constexpr int kBotSeat = 5;

// A bot (the master's) walks onto the spawner's power-up, takes it and walks away.
void takeWithBot(app::Session& s, size_t masterPeer, ObjectSpawner& spawner) {
  engine::World& w = s.peer(masterPeer);
  combat::Player* bot = unitInSeat(w, kBotSeat);
  ASSERT_NE(bot, nullptr);
  glm::vec3 home = bot->transform().position();
  // Just above the spawner's spot, close enough for the bot's body to touch the power-up once the
  // session steps.
  placeUnit(w, *bot, spawner.transform().position() + glm::vec3(0, 0.05f, 0));
  ASSERT_TRUE(runUntil(s, 1, [&] { return !holds(spawner); })) << "the bot took nothing";
  // Left where it is, the bot would take the refill the moment it appeared, and the tests that
  // wait for one would see an empty spawner.
  placeUnit(w, *bot, home);
}

// On every peer that has the match scene.
void setRespawnTime(app::Session& s, const std::string& name, int seconds) {
  // Set on each peer that has the spawner, not on the master alone, because a test may move the
  // master role while the wait is running. Peers that left or lack the object are skipped.
  for (size_t i = 0; i < s.peerCount(); ++i)
    if (engine::SceneObject* o = s.alive(i) ? s.peer(i).find(name) : nullptr)
      o->component<ObjectSpawner>()->respawnTime = seconds;
}

}  // namespace

TEST(Spawners, EverySpawnerHoldsOneOfItsTemplatesOnItsSpotTheSameOnEveryPeer) {
  app::Session s(onlinePeers(3));
  ASSERT_TRUE(seatAll(s));
  s.run(1);
  std::vector<ObjectSpawner*> first = spawners(s.peer(0));
  ASSERT_EQ(first.size(), 11u);
  for (ObjectSpawner* sp : first) {
    ASSERT_TRUE(holds(*sp)) << sp->name();
    EXPECT_EQ(sp->obj->transform().position(), sp->transform().position()) << sp->name();
    const std::string& placed = sp->obj->templateName();
    // The parent's name shows that the object came out of its template's pool and was not created
    // loose in the scene.
    EXPECT_EQ(sp->obj->parentObject()->name(), "Pool " + placed) << "a pooled copy";
    EXPECT_EQ(sp->templates[static_cast<size_t>(sp->placedIndex())]->name(), placed);
    for (size_t p = 1; p < 3; ++p) {
      ObjectSpawner& there = sameSpawner(s.peer(p), *sp);
      ASSERT_TRUE(holds(there)) << sp->name() << " on peer " << p + 1;
      EXPECT_EQ(there.obj->templateName(), placed) << sp->name() << " on peer " << p + 1;
    }
  }
  EXPECT_EQ(shownCopies(s.peer(0), content::kHealthPickup), 3u);
  EXPECT_EQ(shownCopies(s.peer(2), content::kSpawnerOrb), 2u);
}

TEST(Spawners, AnIndexThatNamesNoTemplateIsDroppedNotFollowed) {
  app::Session s({});
  ASSERT_TRUE(seatAll(s));
  engine::World& w = s.peer(0);
  ObjectSpawner& spawner = spawnerOf(w, content::kShieldPickup);
  // Emptied first, so that anything placed by the bad index would show in holds().
  takeWithBot(s, 0, spawner);
  engine::World::Scope in(w);
  // The checks follow with no step in between, so the call must already have run on the sender
  // when send returns.
  net::send(*spawner.sceneObject().component<net::NetView>(), pickup_calls::kInstantiate, int32_t{7});
  EXPECT_FALSE(holds(spawner));
  EXPECT_TRUE(w.log().contains(engine::LogLevel::Warning, "spawner " + spawner.name() + ": no template 7 to place"));
}

// Taken on the master: gone on every peer at once, back on every peer respawnTime later.
TEST(Spawners, ATakenPowerUpComesBackOnEveryPeerAfterTheRespawnTime) {
  app::Session s(onlinePeers(2));
  ASSERT_TRUE(seatAll(s));
  ObjectSpawner& onMaster = spawnerOf(s.peer(0), content::kShieldPickup);
  ObjectSpawner& onOther = sameSpawner(s.peer(1), onMaster);
  setRespawnTime(s, onMaster.name(), kRespawn);
  // What each peer's audio has played of the power-up's clip: where, at what pitch and how loud.
  auto pickupSounds = [&](size_t p) {
    std::vector<std::string> heard;
    for (const auto& played : s.peer(p).system<audio::AudioSystem>().recorder()->played())
      if (played.clip == "pickup") {
        const glm::vec3 off = played.settings.position - onMaster.transform().position();
        heard.push_back(std::string(glm::length(off) < 2 ? "at the spawner" : "elsewhere") + " pitch " +
                        std::to_string(played.settings.pitch) + " volume " + std::to_string(played.settings.volume));
      }
    return heard;
  };
  takeWithBot(s, 0, onMaster);
  const double takenAt = sharedTime(s.peer(0));
  s.run(3 * kFrame);  // the call crosses the loopback network
  EXPECT_FALSE(holds(onOther));
  for (size_t p = 0; p < 2; ++p)
    EXPECT_EQ(pickupSounds(p), std::vector<std::string>{"at the spawner pitch 1.000000 volume 0.100000"})
        << "every peer sounds it, peer " << p + 1;
  EXPECT_NEAR(onMaster.nextSpawn, takenAt + kRespawn, 2 * kFrame);
  EXPECT_NEAR(onOther.nextSpawn, takenAt + kRespawn, 4 * kFrame) << "every peer knows when the next one is due";

  ASSERT_TRUE(runUntil(s, kRespawn + 1, [&] { return holds(onMaster) && holds(onOther); }));
  EXPECT_NEAR(sharedTime(s.peer(0)) - takenAt, kRespawn, 4 * kFrame);
  EXPECT_EQ(onOther.obj->templateName(), onMaster.obj->templateName());
}

// The master leaves 4 s into a 10 s wait: the new master places the next
// one when it was due, once.
TEST(Spawners, ANewMasterPlacesTheNextObjectWhenItWasDueAndOnlyOnce) {
  app::Session s(onlinePeers(2));
  ASSERT_TRUE(seatAll(s));
  ObjectSpawner& first = spawnerOf(s.peer(0), content::kShieldPickup);
  ObjectSpawner& second = sameSpawner(s.peer(1), first);
  setRespawnTime(s, first.name(), kRespawn);
  takeWithBot(s, 0, first);
  // Read on peer 1, because the final time is read there too, after peer 0 has gone.
  const double takenAt = sharedTime(s.peer(1));
  s.run(4);
  s.removePeer(0);
  ASSERT_TRUE(runUntil(s, 2, [&] { return match_test::masterOf(s.peer(1)) == match_test::localOf(s.peer(1)); }));
  test_support::holdBots(s.peer(1));  // the bots it took over would roam onto the power-ups
  ASSERT_TRUE(runUntil(s, kRespawn, [&] { return holds(second); }));
  // The wait must not start again at the handover: that would give about 4 + 10 = 14 s instead of
  // 10.
  EXPECT_NEAR(sharedTime(s.peer(1)) - takenAt, kRespawn, 4 * kFrame);
  // Longer than a whole further wait, so a second placement on the same spawner would have
  // happened by now and would show as a fourth copy.
  s.run(kRespawn + 5);
  EXPECT_EQ(shownCopies(s.peer(1), content::kShieldPickup), 3u) << "one object per shield spawner";
}

// The role moves while the old master stays: only the new master refills.
TEST(Spawners, AMasterThatHandedItsRoleOverRefillsNothing) {
  app::Session s(onlinePeers(2));
  ASSERT_TRUE(seatAll(s));
  ObjectSpawner& first = spawnerOf(s.peer(0), content::kShieldPickup);
  ObjectSpawner& second = sameSpawner(s.peer(1), first);
  setRespawnTime(s, first.name(), kRespawn);
  takeWithBot(s, 0, first);
  s.run(4);
  {
    // setMaster acts on the room of the entered world, here that of the master giving the role
    // away.
    engine::World::Scope in(s.peer(0));
    connection::room().setMaster(match_test::localOf(s.peer(1)));
  }
  ASSERT_TRUE(runUntil(s, kRespawn, [&] { return holds(first) && holds(second); }));
  s.run(1);
  EXPECT_EQ(first.obj->templateName(), second.obj->templateName());
  EXPECT_EQ(first.placedIndex(), second.placedIndex());
  // This log line would appear if the old master still sent a placement after the handover; both
  // peers' logs are searched, because receivers are the ones that ignore it.
  for (size_t p = 0; p < 2; ++p)
    EXPECT_FALSE(s.peer(p).log().contains(engine::LogLevel::Info, "network: Instantiate from peer 1 ignored: only the master sends it"))
        << "peer " << p + 1;
  EXPECT_EQ(shownCopies(s.peer(0), content::kShieldPickup), 3u);
}

// A newcomer sees what lies on the spawners at once, the same objects as
// everyone else, and for an empty spawner waits for the same due time.
TEST(Spawners, ALateJoinerSeesTheSameObjectsAndTheSameDueTime) {
  app::Session s(onlinePeers(2, false));
  // Keeps the second peer out of the match until the spawner has been emptied, so it can't have
  // seen the pickup happen.
  s.pilot(1)->allowedToPlay = false;
  ASSERT_TRUE(runUntil(s, 10, [&] { return s.seated(0); }));
  // The seated pilot is switched off, or its unit could walk onto a power-up before the joiner
  // arrives.
  s.pilot(0)->setEnabled(false);
  s.run(1);
  ObjectSpawner& onMaster = spawnerOf(s.peer(0), content::kShieldPickup);
  setRespawnTime(s, onMaster.name(), kRespawn);
  takeWithBot(s, 0, onMaster);
  s.pilot(1)->allowedToPlay = true;
  // Joining has to finish within the 10 s wait, as the next check expects the spawner to be still
  // empty.
  ASSERT_TRUE(seatAll(s));
  ObjectSpawner& onJoiner = sameSpawner(s.peer(1), onMaster);
  EXPECT_FALSE(holds(onJoiner)) << "nothing placed before it is due";
  // Exact equality with no frame tolerance: the joiner must hold the very due time of the master,
  // not one it worked out from its own arrival.
  EXPECT_EQ(onJoiner.nextSpawn, onMaster.nextSpawn);
  for (ObjectSpawner* sp : spawners(s.peer(0))) {
    if (sp == &onMaster) continue;
    ObjectSpawner& there = sameSpawner(s.peer(1), *sp);
    ASSERT_TRUE(holds(there)) << sp->name();
    EXPECT_EQ(there.placedIndex(), sp->placedIndex()) << sp->name() << ": the same template as the master's";
  }
  ASSERT_TRUE(runUntil(s, kRespawn, [&] { return holds(onJoiner); }));
  EXPECT_TRUE(holds(onMaster));
}

// The touch counts only on the master, whose trace says what was granted;
// the owner's peer sees the result in the shared values.
TEST(Spawners, OnlyTheMasterGrantsAndTracesAPickup) {
  // The session's options share this file, and the deleter closes it when the last owner is gone,
  // so it can be read here while the session still runs.
  auto trace = std::shared_ptr<std::FILE>(std::tmpfile(), [](std::FILE* f) { std::fclose(f); });
  app::SessionOptions o = onlinePeers(2);
  o.trace = trace;
  app::Session s(o);
  ASSERT_TRUE(seatAll(s));
  engine::World& joiner = s.peer(1);
  combat::Player* own = unitInSeat(joiner, 1);
  ASSERT_NE(own, nullptr);
  ObjectSpawner& spawner = spawnerOf(joiner, content::kShieldPickup);
  // The unit is moved on its owner's peer, not on the master. The spawner there empties after the
  // master has noticed the touch and its answer has come back.
  placeUnit(joiner, *own, spawner.transform().position() + glm::vec3(0, 0.05f, 0));
  ASSERT_TRUE(runUntil(s, 2, [&] { return !holds(spawner); }));
  s.run(0.2);
  {
    engine::World::Scope in(joiner);
    EXPECT_EQ(connection::PlayerExtensions::GetShield(own->GetView()), 3);
  }
  std::fflush(trace.get());
  // The stream was being written until now; C requires a flush or a reposition before the same
  // stream is read.
  std::rewind(trace.get());
  std::vector<nlohmann::json> pickups;
  char line[1024];
  // One JSON object per line. The buffer takes 1023 characters of a line; a longer one would
  // arrive in pieces that don't parse.
  while (std::fgets(line, sizeof line, trace.get())) {
    auto j = nlohmann::json::parse(line);
    if (j["ev"] == "pickup") pickups.push_back(j);
  }
  // Both peers saw the power-up go, yet one entry is expected: a peer that merely watched must
  // trace nothing.
  ASSERT_EQ(pickups.size(), 1u);
  EXPECT_EQ(pickups[0]["peer"], 1);
  EXPECT_EQ(pickups[0]["team"], 1);
  EXPECT_EQ(pickups[0]["kind"], "shield");
  EXPECT_EQ(pickups[0]["value"], 3);
}

// A spawner's orb, taken, comes back after the respawn time and can be taken
// again: the copy that went back to its pool meets units as it did before.
TEST(Spawners, AnOrbTakenComesBackAndIsTakenAgain) {
  app::Session s({});
  ASSERT_TRUE(seatAll(s));
  engine::World& w = s.peer(0);
  ObjectSpawner& spawner = spawnerOf(w, content::kSpawnerOrb);
  setRespawnTime(s, spawner.name(), 1);
  auto level = [&] { return match_test::roomArray(w, connection::keys::kScore)[kBotSeat]; };
  const int before = level();
  for (int time = 1; time <= 2; ++time) {
    SCOPED_TRACE("time " + std::to_string(time));
    ASSERT_TRUE(runUntil(s, 3, [&] { return holds(spawner); })) << "an orb on the spawner";
    takeWithBot(s, 0, spawner);
    s.run(0.2);
    EXPECT_EQ(level(), before + time);
  }
}
