// The lossy-link test's checks on made-up traces: each catches what it is
// for and lets the rules' own moves pass.
#include "trace_rules.h"

#include <gtest/gtest.h>

namespace {

using trace_rules::Event;
using trace_rules::Json;
using trace_rules::Trace;

// A trace line of peer `peer` at game time t, read by the test at wall time t + offset.
struct Writer {
  Writer(int peer, double offset) : peer(peer), offset(offset) {}
  int peer;
  double offset;
  Trace trace;
  Writer& add(double t, const std::string& ev, Json fields = Json::object()) {
    fields["t"] = t;
    fields["peer"] = peer;
    fields["ev"] = ev;
    trace.push_back({fields, t + offset});
    return *this;
  }
  Writer& joined(double t, int master) { return add(t, "joined", {{"master", master}}); }
  Writer& seated(double t, int seat, bool bot, int owner) {
    add(t, "seat", {{"team", seat}, {"bot", bot}, {"name", "x"}});
    return add(t, "unit", {{"team", seat}, {"view", owner * net::kViewsPerPeer + 1 + seat}});
  }
  Writer& died(double t, int seat, int by = -1, int level = 8) {
    return add(t, "death", {{"team", seat}, {"by", by}, {"level", level}});
  }
};

// Every seat held by a bot of the master's, then the client's own unit in seat `own`.
Writer inFullRoom(int peer, double offset, int master, int own) {
  Writer w(peer, offset);
  w.joined(0, master);
  for (int s = 0; s < trace_rules::kSeats; ++s)
    if (s != own) w.seated(0.1, s, true, master);
  w.seated(0.2, own, false, peer);
  return w;
}

TEST(TraceRules, AMasterThatDiedAndLeftMayHandOnItsRole) {
  Writer master = inFullRoom(1, 0, 1, 0), other = inFullRoom(2, 0, 1, 1);
  master.died(10, 0);  // leaves the room 5 s later
  other.died(10, 0).add(16, "master", {{"actor", 2}});
  EXPECT_TRUE(trace_rules::masterMovesWhilePresent({master.trace, other.trace}).empty());
}

TEST(TraceRules, ARoleTakenFromAMasterStillThereIsCaught) {
  Writer master = inFullRoom(1, 0, 1, 0), other = inFullRoom(2, 0, 1, 1);
  master.add(20, "shot", {{"team", 0}, {"kind", 0}});
  other.add(12, "master", {{"actor", 2}});
  const auto moves = trace_rules::masterMovesWhilePresent({master.trace, other.trace});
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].client, 1u);
  EXPECT_EQ(moves[0].from, 1);
  EXPECT_EQ(moves[0].to, 2);
  // The master hearing it itself is caught too.
  master.add(21, "master", {{"actor", 2}});
  EXPECT_EQ(trace_rules::masterMovesWhilePresent({master.trace, other.trace}).size(), 2u);
}

TEST(TraceRules, AMasterOfNoClientOfOursMovesOnlyWithItsLeaving) {
  Writer w = inFullRoom(2, 0, 7, 1);
  w.add(5, "master", {{"actor", 2}}).add(5, "left", {{"actor", 7}, {"team", -1}});
  EXPECT_TRUE(trace_rules::masterMovesWhilePresent({w.trace}).empty());
  w.add(9, "master", {{"actor", 3}});
  EXPECT_EQ(trace_rules::masterMovesWhilePresent({w.trace}).size(), 1u);
}

TEST(TraceRules, ASeatIsWatchedFromEachDeathOrLeavingToTheNextUnit) {
  Writer w = inFullRoom(1, 0, 1, 0);
  w.died(10, 4).seated(10.5, 4, true, 1);  // a bot replaced at once
  w.died(11, 5);                           // a bot never replaced
  w.add(30, "shot", {{"team", 0}, {"kind", 0}});
  const auto over = trace_rules::gapsOverLimits(w.trace);
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(over[0].seat, 5);
  EXPECT_EQ(over[0].cause, "bot death");
  EXPECT_TRUE(over[0].open);
  EXPECT_DOUBLE_EQ(over[0].seconds(), 19);
}

TEST(TraceRules, ADeadPlayersSeatMayWaitOutTheRespawnTime) {
  Writer w = inFullRoom(1, 0, 1, 0);
  w.seated(1, 6, false, 2).died(10, 6).add(15.2, "left", {{"actor", 2}, {"team", 6}}).seated(15.5, 6, true, 1);
  w.seated(1, 7, false, 3).died(10, 7).seated(25, 7, true, 1);
  const auto over = trace_rules::gapsOverLimits(w.trace);
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(over[0].seat, 7);
  EXPECT_EQ(over[0].cause, "human death");
}

TEST(TraceRules, ARejoinWithoutADeathIsALostConnection) {
  Writer w = inFullRoom(1, 0, 1, 0);
  w.joined(20, 2).seated(20.1, 3, false, 1).died(30, 3).joined(40, 2);
  const auto lost = trace_rules::staysEndedWithoutADeath(w.trace);
  EXPECT_EQ(lost, std::vector<double>{20});
  EXPECT_TRUE(trace_rules::gotSeated(w.trace));
}

TEST(TraceRules, DeathsAreMatchedBySeatAndTimeAndMustAgree) {
  Writer a(1, 0), b(2, -3), c(3, -6);  // started 3 s apart: their game times differ, not their wall times
  a.died(20, 4, 2, 10).died(30, 5, 1, 8);
  b.died(23.4, 4, 2, 11).died(33.2, 5, 1, 8);
  c.died(26.3, 4, 2, 10).died(50, 5, 1, 8);  // seat 5's death at 44 wall is another one
  const trace_rules::DeathComparison d = trace_rules::compareDeaths({a.trace, b.trace, c.trace});
  EXPECT_EQ(d.compared, 4u);
  ASSERT_EQ(d.disagreements.size(), 2u);
  EXPECT_EQ(d.disagreements[0].atB["level"], 11);
  EXPECT_EQ(d.disagreements[1].atA["level"], 11);
}

}  // namespace
