// Matchmaking into rooms hosted by the server's own worlds, on the bare
// core: players wait for a hosted match to be under way and meet in it,
// the host is the room's master, and no player takes the role from it
// while it speaks.
#include <gtest/gtest.h>

#include <optional>

#include "core_harness.h"

namespace server {
namespace {

using net::Refusal;
using testing::CoreHarness;
namespace op = net::op;
namespace ev = net::ev;

constexpr int kSeats = 12;                      // a match's seats
constexpr net::PeerNumber kHost = 1;            // the host makes the room: its first peer
constexpr int32_t kMatchScene = 1;
constexpr int32_t kFirstBotView = kHost * 1000 + 1;  // the host's own range of view ids

net::RoomOptions matchOptions() {
  net::RoomOptions o;
  o.visible = true;
  o.open = true;
  o.maxPeers = kSeats;
  return o;
}

op::JoinOrCreateRoom play() { return op::JoinOrCreateRoom{matchOptions(), {}, {}, {}}; }

// A core with hosting on, where each room asked for is counted, and host
// worlds connect as the shard's relay connects them.
struct Hosting {
  CoreHarness h;
  int asked = 0;
  Hosting() {
    h.core.setHosting([this] { ++asked; });
  }
  ConnectionId connectHost() {
    const ConnectionId conn = h.nextConnection();
    h.skipConnection();
    h.core.connected(conn, "host-" + std::to_string(conn));
    h.core.markHost(conn);
    h.send(conn, op::Hello{net::kProtocolVersion, "host"});
    return conn;
  }
  // The host makes its room and loads the match; its bots come in only if `bots`.
  ConnectionId hostRoom(bool bots) {
    const ConnectionId host = connectHost();
    h.send(host, play());
    h.send(host, op::LoadScene{kMatchScene});
    if (bots) h.send(host, op::Instantiate{"Bot", {}, {}, 0, {}, {kFirstBotView}});
    return host;
  }
  const Room& onlyRoom() const {
    EXPECT_EQ(h.core.roomCount(), 1u);
    const Room* found = nullptr;
    for (const auto& name : roomNames) found = h.core.findRoom(name);
    return *found;
  }
  std::vector<std::string> roomNames;
  void noteRooms(ConnectionId host) {
    for (const auto& created : h.take<ev::RoomCreated>(host)) roomNames.push_back(created.room);
  }
};

TEST(HostedRooms, PlayersWhoPressPlayTogetherWaitForOneHostedMatchAndMeetInIt) {
  Hosting s;
  const ConnectionId a = s.h.connect("Ann"), b = s.h.connect("Bo");
  s.h.send(a, play());
  s.h.send(b, play());
  EXPECT_EQ(s.h.core.roomCount(), 0u) << "a player makes no room of its own";
  EXPECT_EQ(s.asked, 1) << "one room is asked for, for both";
  EXPECT_TRUE(s.h.take<ev::Joined>(a).empty());

  // Made and loading, the room takes nobody yet: its host's match is not under way.
  const ConnectionId host = s.hostRoom(false);
  s.noteRooms(host);
  EXPECT_TRUE(s.h.take<ev::Joined>(a).empty());
  const Room& room = s.onlyRoom();
  EXPECT_TRUE(room.hosted());
  EXPECT_EQ(room.hostPeer(), kHost);
  EXPECT_EQ(room.options().maxPeers, kSeats + 1) << "every seat for a player, beside the host";

  s.h.send(host, op::Instantiate{"Bot", {}, {}, 0, {}, {kFirstBotView}});
  for (ConnectionId player : {a, b}) {
    const auto joined = s.h.take<ev::Joined>(player);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].room, room.name());
    EXPECT_EQ(joined[0].master, kHost);
    EXPECT_NE(joined[0].localPeer, kHost);
  }
  EXPECT_EQ(room.humanCount(), 2u);

  // A later player goes straight in, and nothing more is asked for.
  const ConnectionId c = s.h.connect("Cy");
  s.h.send(c, play());
  EXPECT_EQ(s.h.take<ev::Joined>(c).size(), 1u);
  EXPECT_EQ(s.asked, 1);
}

TEST(HostedRooms, AFullHostedRoomSendsTheNextPlayerToWaitForAnother) {
  Hosting s;
  const ConnectionId host = s.hostRoom(true);
  std::vector<ConnectionId> players;
  for (int i = 0; i < kSeats; ++i) {
    players.push_back(s.h.connect("P" + std::to_string(i)));
    s.h.send(players.back(), play());
    ASSERT_EQ(s.h.take<ev::Joined>(players.back()).size(), 1u) << i;
  }
  EXPECT_EQ(s.asked, 0);
  const ConnectionId late = s.h.connect("Late");
  s.h.send(late, play());
  EXPECT_TRUE(s.h.take<ev::Joined>(late).empty());
  EXPECT_EQ(s.asked, 1);
  s.hostRoom(true);
  const auto joined = s.h.take<ev::Joined>(late);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].master, kHost);
  EXPECT_EQ(s.h.core.hostedRoomCount(), 2u);
  (void)host;
}

// A host world that never answers leaves no player waiting for ever: after
// the scene time it is told there is no room, as a join-or-create without
// one is; one that goes meanwhile is simply forgotten.
// A room a player made, open and under way, takes no stranger with hosting
// on: neither a random join nor a join-or-create lands there.
TEST(HostedRooms, ARoomAPlayerMadeTakesNoStranger) {
  Hosting s;
  const ConnectionId maker = s.h.connect("Mal");
  s.h.send(maker, op::CreateRoom{"mine", matchOptions(), {}, {}});
  ASSERT_EQ(s.h.take<ev::RoomCreated>(maker).size(), 1u);
  s.h.send(maker, op::LoadScene{kMatchScene});
  const ConnectionId stranger = s.h.connect("Ann");
  s.h.send(stranger, op::JoinRandom{});
  EXPECT_TRUE(s.h.take<ev::Joined>(stranger).empty()) << "no random join into it";
  s.h.send(stranger, play());
  EXPECT_TRUE(s.h.take<ev::Joined>(stranger).empty()) << "nor a join-or-create";
  EXPECT_EQ(s.asked, 1) << "the player waits for a hosted room instead";
}

// Everything the master may do in its room, tried by a player of a hosted
// room: refused by the server, or (a seat call, a death) relayed without the
// master's mark, which every peer's game then ignores. The host stays master,
// and the honest player keeps its unit, its values and its seat.
TEST(HostedRooms, APlayerCanDoNothingThatOnlyTheMasterMay) {
  Hosting s;
  const ConnectionId host = s.hostRoom(true);
  const ConnectionId honest = s.h.connect("Ann"), cheater = s.h.connect("Mal");
  s.h.send(honest, play());
  s.h.send(cheater, play());
  const net::PeerNumber ann = s.h.take<ev::Joined>(honest).at(0).localPeer;
  const net::PeerNumber mal = s.h.take<ev::Joined>(cheater).at(0).localPeer;
  const int32_t annsUnit = ann * 1000 + 1;
  s.h.send(host, op::RemoteCall{net::CallTarget::Peer, ann, kFirstBotView, "spawnPrefab", {net::Value::peer(ann), net::Value::i32(4)}});
  s.h.send(honest, op::Instantiate{"Player", {}, {}, 0, {}, {annsUnit}});
  s.h.send(honest, op::SetPeerProps{ann, {{"health", net::Value::u8(10)}}, {}});
  s.noteRooms(host);
  s.h.clear();

  struct Try {
    const char* what;
    net::Operation op;
    std::optional<Refusal> refused;  // none: relayed, but not as the master's
  };
  const Try tries[] = {
      {"destroy a bot", op::Destroy{kFirstBotView}, Refusal::NotAllowed},
      {"destroy a player's unit", op::Destroy{annsUnit}, Refusal::NotAllowed},
      {"write a player's health", op::SetPeerProps{ann, {{"health", net::Value::u8(0)}}, {}}, Refusal::NotAllowed},
      {"write a bot's health", op::SetRoomProps{{{"health3", net::Value::u8(0)}}, {}}, Refusal::MasterKey},
      {"write the seat counts", op::SetRoomProps{{{"playerSize", net::Value::i32Array(std::vector<int32_t>(kSeats, 1))}}, {}},
       Refusal::MasterKey},
      {"use up a power-up", op::RemoteCall{net::CallTarget::AllViaServer, 0, kFirstBotView, "Destroy", {}}, Refusal::MasterCall},
      {"hand the role on", op::SetMaster{ann}, Refusal::NotAllowed},
      {"take the role", op::SetMaster{mal}, Refusal::MasterActive},
      {"seat a player elsewhere", op::RemoteCall{net::CallTarget::Peer, ann, kFirstBotView, "spawnPrefab",
                                                  {net::Value::peer(ann), net::Value::i32(0)}}, std::nullopt},
      {"announce a death", op::RemoteCall{net::CallTarget::AllViaServer, 0, annsUnit, "RpcPlayerDead", {}}, std::nullopt},
  };
  for (const Try& t : tries) {
    SCOPED_TRACE(t.what);
    s.h.send(host, op::RemoteCall{net::CallTarget::Peer, mal, kFirstBotView, "CheckNetworkLag", {}});  // the host speaks
    s.h.send(cheater, t.op);
    const auto refused = s.h.take<ev::Refused>(cheater);
    const auto relayed = s.h.take<ev::Call>(honest);
    if (t.refused) {
      ASSERT_EQ(refused.size(), 1u);
      EXPECT_EQ(refused[0].reason, *t.refused);
      EXPECT_TRUE(relayed.empty());
    } else {
      EXPECT_TRUE(refused.empty());
      ASSERT_EQ(relayed.size(), 1u);
      EXPECT_FALSE(relayed[0].byMaster) << "every peer's game hears it as a player's, and ignores it";
    }
    s.h.clear();
  }
  const Room& room = s.onlyRoom();
  EXPECT_EQ(room.master(), kHost);
  EXPECT_EQ(room.views().count(annsUnit), 1u) << "the honest player's unit is there";
  EXPECT_EQ(room.views().count(kFirstBotView), 1u) << "and the bot";
  EXPECT_EQ(room.peer(ann)->props.at("health").toInt(), 10);
  EXPECT_EQ(room.peer(ann)->seat, 4) << "the seat the host gave";
}

TEST(HostedRooms, APlayerWaitsNoLongerThanTheSceneTime) {
  Hosting s;
  const double sceneSeconds = s.h.core.limits().sceneSeconds;
  const ConnectionId waits = s.h.connect("Wait"), goes = s.h.connect("Go");
  s.h.send(waits, play());
  s.h.send(goes, play());
  s.h.core.disconnected(goes);
  s.h.core.tick(sceneSeconds - 0.2);
  s.h.pump();
  EXPECT_TRUE(s.h.take<ev::Refused>(waits).empty());
  EXPECT_GE(s.asked, 2) << "asked again when the first host world gave no answer";
  s.h.core.tick(sceneSeconds + 0.2);
  s.h.pump();
  const auto refused = s.h.take<ev::Refused>(waits);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].reason, Refusal::NoRoomFound);
  EXPECT_EQ(s.h.core.waitingForHostedRoom(), 0u);
}

// While the host is master, a player's claim passes only after the host has
// been silent for the watchdog's wait; the player who claims has been in
// the room long past its own newcomer's wait.
TEST(HostedRooms, NoPlayerTakesTheRoleWhileTheHostSpeaks) {
  Hosting s;
  const ConnectionId host = s.hostRoom(true);
  const ConnectionId player = s.h.connect("Mal");
  s.h.send(player, play());
  const net::PeerNumber mal = s.h.take<ev::Joined>(player).at(0).localPeer;
  struct Claim {
    double silence;  // seconds since the host last sent anything
    bool granted;
  };
  const Claim claims[] = {{0.0, false}, {0.5, false}, {0.99, false}, {1.0, true}};
  double t = 5.0;
  for (const Claim& claim : claims) {
    s.h.core.tick(t);
    s.h.send(host, op::RemoteCall{net::CallTarget::Peer, mal, kFirstBotView, "CheckNetworkLag", {}});
    s.h.core.tick(t + claim.silence);
    s.h.send(player, op::SetMaster{mal});
    const auto refused = s.h.take<ev::Refused>(player);
    EXPECT_EQ(refused.empty(), claim.granted) << claim.silence;
    if (!claim.granted) {
      ASSERT_EQ(refused.size(), 1u);
      EXPECT_EQ(refused[0].reason, Refusal::MasterActive);
    }
    t += 2.0;
  }
  s.noteRooms(host);
  EXPECT_EQ(s.onlyRoom().master(), mal) << "the role moves once the host is silent";

  // Handed back to the host, the role is not the player's to take back, as
  // it would be from a player it had handed the role to.
  s.h.send(player, op::SetMaster{kHost});
  ASSERT_EQ(s.onlyRoom().master(), kHost);
  s.h.send(host, op::RemoteCall{net::CallTarget::Peer, mal, kFirstBotView, "CheckNetworkLag", {}});
  s.h.send(player, op::SetMaster{mal});
  const auto refused = s.h.take<ev::Refused>(player);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].reason, Refusal::MasterActive);
  EXPECT_EQ(s.onlyRoom().master(), kHost);
}

}  // namespace
}  // namespace server
