// Offline mode: a room server of the client's own, in process; the local peer
// alone is the room and its master, and every report comes at once.
#include <gtest/gtest.h>

#include "engine/log.h"
#include "net/room_client.h"
#include "net/room_recorder.h"

namespace net {
namespace {

using Lines = std::vector<std::string>;
using testing::Recorder;

// Members are built top down and destroyed bottom up, so the client and its log outlive both the
// recorder and the test's own subscriptions. Moving a member up would break that.
struct Offline : ::testing::Test {
  engine::Log log;
  RoomClient client{&log};
  Recorder seen{client};  // first, so its lines come before anything a test's handlers do
  std::vector<engine::Subscription> game;
  void SetUp() override { client.setNickname("Solo"); }
};

// Everything happens inside startOffline: its connected report runs the handler that joins, and
// the join's created report runs the handler that writes "score". That nesting puts the property
// line before "joined".
TEST_F(Offline, ReportsConnectedThenRoomCreatedThenJoinedWithTheLocalPeerAsMaster) {
  // Joins a random room from inside the connected report, as the game does.
  game.push_back(client.events().connected.subscribe([&] { client.joinRandomRoom(); }));
  game.push_back(client.events().roomCreated.subscribe(
      [&] { client.setRoomProperties({{"score", Value::i32Array(std::vector<int32_t>(12, 8))}}); }));
  client.startOffline();
  EXPECT_EQ(seen.take(), (Lines{"connected", "created", "room props from 1: score", "joined"}));
  EXPECT_TRUE(client.inRoom());
  EXPECT_TRUE(client.isOffline());
  EXPECT_EQ(client.localPeer(), 1);
  EXPECT_TRUE(client.isMaster());
  EXPECT_EQ(client.peerCount(), 1u);
  EXPECT_EQ(client.peer(1)->nickname, "Solo");
}

TEST_F(Offline, EverythingIsDeliveredAtOnce) {
  client.startOffline();
  client.joinRandomRoom();
  // Drops the lines of connecting and joining, so each later take compares one step alone.
  seen.take();
  client.setPeerProperties(1, {{"team", Value::u8(0)}});
  EXPECT_EQ(seen.take(), Lines{"props of 1 from 1: team"});

  // Making an object gives its own maker no event: the first take in the loop below would
  // otherwise hold an instantiate line as well.
  const auto ids = client.instantiate("Player", {}, glm::quat(1, 0, 0, 0), 0, {});
  ASSERT_EQ(ids, std::vector<int32_t>{1001});
  EXPECT_TRUE(client.isMine(1001));
  // These four targets all include the sender. Each must give exactly one line, so a call that
  // runs locally is not also echoed back.
  const CallTarget reachesMe[] = {CallTarget::All, CallTarget::AllBuffered, CallTarget::AllViaServer,
                                  CallTarget::AllBufferedViaServer};
  for (CallTarget t : reachesMe) {
    client.call(1001, "CmdShoot", t);
    EXPECT_EQ(seen.take(), Lines{"call CmdShoot on 1001 from 1"}) << static_cast<int>(t);
  }
  // With nobody else in the room this reaches no one. The next take proves it, since it finds only
  // the spawnPrefab line.
  client.call(1001, "CmdShoot", CallTarget::Others);
  client.call(999, "spawnPrefab", CallTarget::Peer, {Value::peer(1), Value::i32(0)}, 1);
  EXPECT_EQ(seen.take(), Lines{"call spawnPrefab on 999 from 1"});

  // A conditional write is checked against the local copy.
  client.setRoomProperties({{"k", Value::i32(2)}}, {{"k", Value::i32(1)}});
  // "k" was never written, so expecting 1 fails; the refusal is the only line, which shows that no
  // property change was reported.
  EXPECT_EQ(seen.take(), Lines{"refused set room properties: properties conflict"});
  EXPECT_TRUE(client.loadScene(1));
  EXPECT_EQ(client.sceneIndex(), 1);
  EXPECT_TRUE(client.destroy(1001));
  EXPECT_EQ(client.view(1001), nullptr);
}

TEST_F(Offline, AWriteMadeWhileHearingOfAnotherLandsOnTopOfIt) {
  // Reacts to a write of "k" = 1 by writing "k" = 2, as a game rule might.
  game.push_back(client.events().roomPropertiesChanged.subscribe([&](const Properties& changes, PeerNumber) {
    // The test for 1 ends the recursion: the nested write reports 2, which the handler ignores.
    if (changes.count("k") && changes.at("k") == Value::i32(1)) client.setRoomProperties({{"k", Value::i32(2)}});
  }));
  client.startOffline();
  client.joinRandomRoom();
  client.setRoomProperties({{"k", Value::i32(1)}});
  EXPECT_EQ(client.roomProperties().at("k"), Value::i32(2));
  // A late delivery of the outer write would put 1 back here.
  client.update(0.1);
  EXPECT_EQ(client.roomProperties().at("k"), Value::i32(2)) << "the room and its local copy agree";
}

TEST_F(Offline, JoiningByNameFailsAtOnceAndARandomJoinAfterLeavingMakesAFreshRoom) {
  client.startOffline();
  client.joinRoom("elsewhere");
  EXPECT_EQ(seen.take(), (Lines{"connected", "join failed: room not found"}));
  client.joinRandomRoom();
  client.setRoomProperties({{"k", Value::i32(1)}});
  client.instantiate("Player", {}, glm::quat(1, 0, 0, 0), 0, {});
  client.leaveRoom();
  // Lets whatever leaving still has to report come out, so that the take below discards it.
  client.update(0.1);
  seen.take();

  client.joinRandomRoom();
  // No property line comes between the two, so the old room's "k" is not carried over.
  EXPECT_EQ(seen.take(), (Lines{"created", "joined"}));
  EXPECT_EQ(client.localPeer(), 1);
  EXPECT_TRUE(client.isMaster());
  EXPECT_TRUE(client.roomProperties().empty());
  EXPECT_EQ(client.view(1001), nullptr);
}

// The state changes inside disconnect, while the report waits for update.
TEST_F(Offline, DisconnectIsReportedOnTheNextUpdate) {
  client.startOffline();
  client.joinRandomRoom();
  seen.take();
  client.disconnect();
  EXPECT_TRUE(seen.take().empty());  // the caller finishes first
  EXPECT_FALSE(client.isConnected());
  client.update(0.1);
  EXPECT_EQ(seen.take(), Lines{"disconnected: disconnected"});
}

// update takes a clock reading, not a step: the room starts at 5.0, so at 7.5 the shared time is
// 2.5.
TEST_F(Offline, SharedClockIsTheLocalClockFromTheRoomsStart) {
  client.update(5.0);
  client.startOffline();
  client.joinRandomRoom();
  client.update(7.5);
  EXPECT_TRUE(client.clockSynced());
  EXPECT_DOUBLE_EQ(client.sharedTime(), 2.5);
}

}  // namespace
}  // namespace net
