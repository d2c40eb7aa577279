// Whole matches on the simulated network: phones' latency, jitter and loss
// must not move the master role, lose a seat or split the levels.
#include <gtest/gtest.h>

#include <set>

#include "match_fixture.h"

using namespace match_test;
using connection::keys::kPlayerSize;
using connection::keys::kScore;

namespace {

struct Conditions {
  double hop;  // seconds each way between a peer and the server
  double jitter;
  double loss;
};

void PrintTo(const Conditions& c, std::ostream* out) {
  *out << c.hop * 1000 << " ms a hop, jitter " << c.jitter * 1000 << " ms, loss " << c.loss * 100 << " %";
}

std::string describe(const testing::TestParamInfo<Conditions>& info) {
  const Conditions& c = info.param;
  return std::to_string(static_cast<int>(c.hop * 1000)) + "ms_jitter" + std::to_string(static_cast<int>(c.jitter * 1000)) +
         "ms_loss" + std::to_string(static_cast<int>(c.loss * 100)) + "pc";
}

class ThreePeersOnAPhoneNetwork : public testing::TestWithParam<Conditions> {};

}  // namespace

TEST_P(ThreePeersOnAPhoneNetwork, KeepOneMasterAndEverySeatFilledOnce) {
  const Conditions& c = GetParam();
  app::SessionOptions o = onlinePeers(3);
  o.loopback.link = net::LinkPair::both({c.hop, c.jitter, c.loss});
  app::Session s(o);
  MasterChanges changes(s);
  // A second of round trip with a lost packet in seven makes a slow start.
  // Bots held all along: a slow start gives them time to kill a human, who would leave.
  ASSERT_TRUE(runUntil(s, 90, [&] {
    for (size_t i = 0; i < 3; ++i) test_support::holdBots(s.peer(i));
    return s.seated(0) && s.seated(1) && s.seated(2);
  }));
  keepThePeace(s);
  // Held all along: a shot already on its way at the peace may still kill a
  // bot, and its replacement comes with its brain on.
  for (int frame = 0; frame < 60 * 60; ++frame) {
    for (size_t i = 0; i < 3; ++i) test_support::holdBots(s.peer(i));
    s.step();
  }
  EXPECT_EQ(changes.total(), 0u) << "the master role moved though nobody left";

  // What is still on its way lands before the peers are compared.
  s.loopback()->setOptions({});
  for (size_t i = 0; i < 3; ++i) s.pilot(i)->setEnabled(false);
  s.run(3);
  const std::vector<int> humanSeats = roomArray(s.peer(0), kPlayerSize);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("peer " + std::to_string(i + 1));
    EXPECT_EQ(masterOf(s.peer(i)), 1);
    EXPECT_EQ(unitsPerSeat(s.peer(i)), std::vector<int>(12, 1)) << "every seat held by exactly one unit";
    EXPECT_EQ(humanUnitsByMaker(s.peer(i)), (std::map<net::PeerNumber, int>{{1, 1}, {2, 1}, {3, 1}}));
    EXPECT_EQ(roomArray(s.peer(i), kPlayerSize), humanSeats);
    EXPECT_EQ(roomArray(s.peer(i), kScore), roomArray(s.peer(0), kScore)) << "the same levels everywhere";
  }
  EXPECT_EQ(humanSeats, (std::vector<int>{1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::set<int>({localSeat(s.peer(0)), localSeat(s.peer(1)), localSeat(s.peer(2))}),
            (std::set<int>{0, 1, 2}));
}

INSTANTIATE_TEST_SUITE_P(Table, ThreePeersOnAPhoneNetwork,
                         testing::Values(Conditions{0, 0, 0}, Conditions{0.1, 0.02, 0}, Conditions{0.25, 0.05, 0},
                                         Conditions{0.5, 0.05, 0}, Conditions{0, 0, 0.05}, Conditions{0.1, 0.02, 0.05},
                                         Conditions{0.25, 0.05, 0.05}, Conditions{0.5, 0.05, 0.05},
                                         Conditions{0, 0, 0.15}, Conditions{0.1, 0.02, 0.15},
                                         Conditions{0.25, 0.05, 0.15}, Conditions{0.5, 0.1, 0.15}),
                         describe);
