// The record of a match: lives from the game's own reports, played by hand,
// and a real match whose record must agree with the match summary.
#include <gtest/gtest.h>

#include "sim/match_recorder.h"
#include "sim/match_run.h"

namespace {

using Json = nlohmann::ordered_json;
constexpr double kClockSlack = 1e-6;

Json seat(int team, const std::string& name) { return {{"team", team}, {"bot", true}, {"name", name}}; }

Json levels(int seat, int level) {
  std::vector<int> all(connection::keys::kSeats, connection::keys::kStartLevel);
  all[static_cast<size_t>(seat)] = level;
  return {{"levels", all}};
}

std::array<app::SeatTally, connection::keys::kSeats> noTotals() { return {}; }

TEST(MatchRecorder, LivesRunFromTheSeatToTheDeathAndKillsGoToTheKillersLife) {
  sim::MatchRecorder r(10);
  r.heard(1.0, "seat", seat(3, "Tarn"));
  r.heard(1.0, "seat", seat(5, "Ash"));
  r.heard(2.0, "score", levels(3, 16));
  r.granted(2.0, 3, "Rocket");
  r.granted(2.5, 7, "Plasma");  // nobody sits there: no life to hold it
  r.died(4.0, {5, 3, 8, false});
  r.heard(4.1, "seat", seat(5, "Gauge"));
  r.died(6.0, {5, -1, 8, true});    // a fall is nobody's kill
  r.died(7.0, {3, 3, 16, false});   // nor is a unit's own shot
  r.heard(7.5, "seat", seat(5, "Nova"));
  r.matchLeft(8.0);
  sim::MatchRecord m = r.finish(noTotals(), 9.0);

  const auto& three = m.seats[3].lives;
  ASSERT_EQ(three.size(), 1u);
  EXPECT_EQ(three[0].name, "Tarn");
  EXPECT_DOUBLE_EQ(three[0].from, 1.0);
  EXPECT_DOUBLE_EQ(three[0].to, 7.0);
  EXPECT_EQ(three[0].end, sim::kEndDeath);
  EXPECT_EQ(three[0].kills, std::vector<double>{4.0});
  ASSERT_EQ(three[0].grants.size(), 1u);
  EXPECT_EQ(three[0].grants[0].upgrade, "Rocket");
  EXPECT_EQ(three[0].grants[0].level, 16);
  EXPECT_EQ(three[0].bestLevel(), 16);
  EXPECT_EQ(m.seats[3].profile, "Bot3");

  const auto& five = m.seats[5].lives;
  ASSERT_EQ(five.size(), 3u);
  EXPECT_EQ(five[0].end, sim::kEndDeath);
  EXPECT_EQ(five[0].killer, 3);
  EXPECT_EQ(five[1].end, sim::kEndFall);
  EXPECT_EQ(five[1].killer, -1);
  EXPECT_EQ(five[2].end, sim::kEndGone);  // the match scene went with it
  EXPECT_DOUBLE_EQ(five[2].to, 8.0);
  EXPECT_NEAR(m.seats[5].timeAlive, 3.0 + 1.9 + 0.5, 1e-9);
  EXPECT_TRUE(m.seats[7].lives.empty());
}

TEST(MatchRecorder, ASeatTakenAgainEndsTheLastLifeAndTheEndOfTheMatchEndsTheRest) {
  sim::MatchRecorder r(10);
  r.heard(0.5, "seat", seat(1, "Vex"));
  r.heard(3.0, "seat", seat(1, "Spark"));
  r.heard(3.0, "seat", {{"team", 0}, {"bot", false}, {"name", "User0001"}});
  sim::MatchRecord m = r.finish(noTotals(), 20.0);
  ASSERT_EQ(m.seats[1].lives.size(), 2u);
  EXPECT_EQ(m.seats[1].lives[0].end, sim::kEndGone);
  EXPECT_EQ(m.seats[1].lives[1].end, sim::kEndTime);
  EXPECT_DOUBLE_EQ(m.seats[1].lives[1].to, 20.0);
  EXPECT_EQ(m.seats[0].profile, sim::kAutopilotProfile);
}

// A minute with the autopilot in seat 0 (this seed's autopilot dies, goes
// back to the menu and plays a second match): the record of lives adds up
// to what the match summary counted, and the grants are there.
TEST(MatchRecorder, ARealMatchAgreesWithItsSummary) {
  sim::MatchRecord m = sim::playMatch({13, sim::matchSeed(7, 13), 60, true});
  ASSERT_EQ(m.seats.size(), static_cast<size_t>(connection::keys::kSeats));
  EXPECT_EQ(m.seats[0].profile, sim::kAutopilotProfile);
  EXPECT_EQ(m.seats[0].lives.size(), 2u);
  int deaths = 0, grants = 0;
  for (const sim::SeatRecord& s : m.seats) {
    SCOPED_TRACE(s.seat);
    if (s.seat > 0) EXPECT_EQ(s.profile, "Bot" + std::to_string(s.seat));
    ASSERT_FALSE(s.lives.empty());
    EXPECT_LT(s.lives.front().from, 1.0);
    int kills = 0, ended = 0, best = 0;
    double previousEnd = 0;
    for (const sim::Life& life : s.lives) {
      // A death judged in a physics step and the next unit's arrival in the
      // frame after may read clocks a rounding error apart.
      EXPECT_GE(life.from, previousEnd - kClockSlack);
      previousEnd = life.to;
      kills += static_cast<int>(life.kills.size());
      ended += life.end == sim::kEndDeath || life.end == sim::kEndFall;
      best = std::max(best, life.bestLevel());
      grants += static_cast<int>(life.grants.size());
    }
    EXPECT_EQ(s.lives.back().end, sim::kEndTime);
    EXPECT_EQ(kills, s.kills);
    EXPECT_EQ(ended, s.deaths);
    EXPECT_LE(best, s.bestLevel);
    EXPECT_EQ(s.levels.size(), 6u);  // every 10 s of the minute
    deaths += s.deaths;
  }
  EXPECT_GT(deaths, 0);
  EXPECT_GT(grants, 0);
}

}  // namespace
