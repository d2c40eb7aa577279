// The report on a hand-made matches.jsonl whose answer is worked out below.
//
// Four bot lives and one autopilot life, upgrades "A" and "B":
//   L1 (match 0, Bot1): 0..180 s, destroyed; kills at 90, 120, 150; level 16 at 60, 20 at 100;
//                       granted A at 60, then B at 120.
//   L2 (match 0, Bot2): 0..150 s, alive at the end; kill at 60; level 16 at 30; granted A at 30.
//   L3 (match 1, Bot1): 0..120 s, destroyed; no kills; level 16 at 60; granted B at 60.
//   L4 (match 1, Bot2): 0..160 s, alive at the end; kill at 100; level 16 at 40, 24 at 70; granted B at 40.
//   L5 (match 1, autopilot): 0..60 s, destroyed; kills at 10, 20; level 16 at 20; granted A at 20.
//
// A, first grant of bots: held by L1 (2 min, 3 kills, 1 death, best 20) and
// L2 (2 min, 1 kill, 0 deaths, best 16); others L3 (1 min, 0, 1, 16) and L4
// (2 min, 1, 0, 24). Kills/min 4/4 = 1 against 1/3. L5 is the only autopilot
// granted anything, so it has nobody to be compared with.
// B, first grant of bots: held by L3 and L4; others L1, watched only until it
// got B at 120 (1 min, 2 kills, no death counted, best 20) and L2 (2 min, 1, 0,
// 16). L1's own B at its second grant has nobody to be compared with.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/scratch_folder.h"
#include "sim/balance_report.h"
#include "sim/match_record.h"
#include "sim/report_writers.h"
#include "sim/sim_program.h"

namespace {

const char* const kMatches = R"({"match":0,"seed":11,"seconds":180,"withPlayer":false,"sampleEvery":60,"seats":[
 {"seat":1,"profile":"Bot1","kills":3,"deaths":1,"bestLevel":20,"levels":[16,20,20],"lives":[
  {"name":"Vex","from":0,"to":180,"end":"death","killer":2,"kills":[90,120,150],"levels":[[0,8],[60,16],[100,20]],
   "grants":[{"upgrade":"A","t":60,"level":16},{"upgrade":"B","t":120,"level":20}]}]},
 {"seat":2,"profile":"Bot2","kills":1,"deaths":0,"bestLevel":16,"levels":[16,16,null],"lives":[
  {"name":"Bolt","from":0,"to":150,"end":"time","killer":-1,"kills":[60],"levels":[[0,8],[30,16]],
   "grants":[{"upgrade":"A","t":30,"level":16}]}]}]}

{"match":1,"seed":12,"seconds":180,"withPlayer":true,"sampleEvery":60,"seats":[
 {"seat":0,"profile":"autopilot","kills":2,"deaths":1,"bestLevel":16,"levels":[null,null,null],"lives":[
  {"name":"User0001","from":0,"to":60,"end":"death","killer":1,"kills":[10,20],"levels":[[0,8],[20,16]],
   "grants":[{"upgrade":"A","t":20,"level":16}]}]},
 {"seat":1,"profile":"Bot1","kills":0,"deaths":1,"bestLevel":16,"levels":[16,8,8],"lives":[
  {"name":"Spark","from":0,"to":120,"end":"death","killer":2,"kills":[],"levels":[[0,8],[60,16]],
   "grants":[{"upgrade":"B","t":60,"level":16}]}]},
 {"seat":2,"profile":"Bot2","kills":1,"deaths":0,"bestLevel":24,"levels":[24,24,null],"lives":[
  {"name":"Cinder","from":0,"to":160,"end":"time","killer":-1,"kills":[100],"levels":[[0,8],[40,16],[70,24]],
   "grants":[{"upgrade":"B","t":40,"level":16}]}]}]}
)";

// The hand-made text spreads each match over lines, a blank line between
// matches; matches.jsonl has one match per line.
std::string asJsonLines(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') {
      out += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '\n') {
      out += '\n';
      ++i;
    }
  }
  return out + '\n';
}

sim::BalanceReport handMadeReport() { return sim::buildReport(sim::readMatches(asJsonLines(kMatches))); }

const sim::UpgradeRow& upgrade(const sim::BalanceReport& r, const std::string& name) {
  for (const auto& row : r.upgrades)
    if (row.upgrade == name) return row;
  throw std::runtime_error("no row for " + name);
}

constexpr double kTight = 1e-3;

void expectEstimate(const sim::Estimate& e, double value, double se, const std::string& what) {
  EXPECT_NEAR(e.value, value, kTight) << what;
  EXPECT_NEAR(e.se, se, kTight) << what;
}

struct Expected {
  const char* upgrade;
  int count, unmatched, others;
  double heldKills, heldKillsSe, otherKills, otherKillsSe;
  double heldDeaths, heldDeathsSe, otherDeaths, otherDeathsSe;
  double heldBest, heldBestSe, otherBest, otherBestSe;
};

TEST(BalanceReport, UpgradesAgainstUnitsOfTheSameThresholdGiveTheWorkedAnswer) {
  // Standard errors: means s/√n; rates sqrt(Σ(eᵢ − R mᵢ)² / (n(n−1))) / m̄.
  const Expected table[] = {
      {"A", 3, 1, 2, 1.0, 0.5, 1.0 / 3, 2.0 / 9, 0.25, 0.25, 1.0 / 3, 4.0 / 9, 18, 2, 20, 4},
      {"B", 3, 1, 2, 1.0 / 3, 2.0 / 9, 1.0, 2.0 / 3, 1.0 / 3, 4.0 / 9, 0, 0, 20, 4, 18, 2},
  };
  sim::BalanceReport r = handMadeReport();
  for (const Expected& x : table) {
    const sim::Comparison& c = upgrade(r, x.upgrade).result;
    SCOPED_TRACE(x.upgrade);
    EXPECT_EQ(c.holders.count, x.count);
    EXPECT_EQ(c.unmatched, x.unmatched);
    EXPECT_EQ(c.others.count, x.others);
    expectEstimate(c.holders.killsPerMinute, x.heldKills, x.heldKillsSe, "held kills");
    expectEstimate(c.others.killsPerMinute, x.otherKills, x.otherKillsSe, "others' kills");
    expectEstimate(c.holders.deathsPerMinute, x.heldDeaths, x.heldDeathsSe, "held deaths");
    expectEstimate(c.others.deathsPerMinute, x.otherDeaths, x.otherDeathsSe, "others' deaths");
    expectEstimate(c.holders.bestLevel, x.heldBest, x.heldBestSe, "held best level");
    expectEstimate(c.others.bestLevel, x.otherBest, x.otherBestSe, "others' best level");
    auto se = [](double a, double b) { return std::sqrt(a * a + b * b); };
    expectEstimate(c.killsEffect, x.heldKills - x.otherKills, se(x.heldKillsSe, x.otherKillsSe), "kills effect");
    expectEstimate(c.deathsEffect, x.heldDeaths - x.otherDeaths, se(x.heldDeathsSe, x.otherDeathsSe), "deaths effect");
    expectEstimate(c.bestLevelEffect, x.heldBest - x.otherBest, se(x.heldBestSe, x.otherBestSe), "level effect");
  }
}

TEST(BalanceReport, TheStrongestUpgradeComesFirstAndTheIntervalIsNinetyFivePercent) {
  sim::BalanceReport r = handMadeReport();
  ASSERT_EQ(r.upgrades.size(), 2u);
  EXPECT_EQ(r.upgrades[0].upgrade, "A");
  const sim::Estimate& e = r.upgrades[0].result.killsEffect;
  EXPECT_NEAR(e.high() - e.value, 1.959964 * e.se, kTight);
  EXPECT_EQ(r.matches, 2);
  EXPECT_EQ(r.lives, 5);
  EXPECT_EQ(r.grants, 6);
  EXPECT_TRUE(r.withPlayer);
}

TEST(BalanceReport, ProfilesCompareWholeLivesAndALoneUnitGetsNoInterval) {
  sim::BalanceReport r = handMadeReport();
  ASSERT_EQ(r.profiles.size(), 3u);
  EXPECT_EQ(r.profiles[0].profile, "autopilot");
  EXPECT_EQ(r.profiles[1].profile, "Bot1");
  EXPECT_EQ(r.profiles[2].profile, "Bot2");
  const sim::Comparison& pilot = r.profiles[0].result;
  EXPECT_EQ(pilot.holders.count, 1);
  EXPECT_NEAR(pilot.holders.killsPerMinute.value, 2.0, kTight);
  EXPECT_FALSE(pilot.holders.killsPerMinute.hasInterval());
  EXPECT_FALSE(pilot.killsEffect.known());
  // Bot2: 2 kills in 150 + 160 s; the others 3 + 0 + 2 kills in 180 + 120 + 60 s.
  const sim::Comparison& bot2 = r.profiles[2].result;
  EXPECT_NEAR(bot2.holders.killsPerMinute.value, 2.0 / (310.0 / 60), kTight);
  EXPECT_NEAR(bot2.others.killsPerMinute.value, 5.0 / 6, kTight);
  EXPECT_NEAR(bot2.holders.bestLevel.value, 20, kTight);
  EXPECT_NEAR(bot2.holders.deathsPerMinute.value, 0, kTight);
}

TEST(BalanceReport, TheLevelCurveIsTheMedianAndQuartilesOfTheSeatsSampled) {
  struct Point {
    double t;
    int seats;
    double median, q1, q3;
  };
  const Point table[] = {{60, 4, 16, 16, 18}, {120, 4, 18, 14, 21}, {180, 2, 14, 11, 17}};
  sim::BalanceReport r = handMadeReport();
  ASSERT_EQ(r.levelCurve.size(), std::size(table));
  for (size_t i = 0; i < std::size(table); ++i) {
    SCOPED_TRACE(table[i].t);
    EXPECT_NEAR(r.levelCurve[i].t, table[i].t, kTight);
    EXPECT_EQ(r.levelCurve[i].seats, table[i].seats);
    EXPECT_NEAR(r.levelCurve[i].median, table[i].median, kTight);
    EXPECT_NEAR(r.levelCurve[i].q1, table[i].q1, kTight);
    EXPECT_NEAR(r.levelCurve[i].q3, table[i].q3, kTight);
  }
}

TEST(BalanceReport, TheProgramWritesTheSameAnswerIntoItsThreeFiles) {
  test_support::ScratchFolder dir;
  test_support::writeBytes(dir.file("matches.jsonl"), asJsonLines(kMatches));
  sim::SimOptions options;
  options.from = dir.file("matches.jsonl").string();
  options.out = dir.file("report").string();
  ASSERT_EQ(sim::runSim(options, stderr, false), 0);
  auto json = nlohmann::json::parse(test_support::readBytes(dir.file("report/report.json")));
  EXPECT_EQ(json["upgrades"][0]["upgrade"], "A");
  EXPECT_NEAR(json["upgrades"][0]["effect"]["killsPerMinute"]["value"].get<double>(), 2.0 / 3, kTight);
  EXPECT_NEAR(json["upgrades"][0]["effect"]["killsPerMinute"]["low"].get<double>(),
              2.0 / 3 - 1.959964 * std::sqrt(0.25 + 4.0 / 81), kTight);
  EXPECT_TRUE(json["profiles"][0]["effect"]["killsPerMinute"].is_null());
  std::string md = test_support::readBytes(dir.file("report/report.md"));
  EXPECT_NE(md.find("| A | 3 (1 unmatched) |"), std::string::npos) << md;
  std::string svg = test_support::readBytes(dir.file("report/report.svg"));
  EXPECT_EQ(svg.rfind("<svg", 0), 0u);
  EXPECT_NE(svg.find(">A</text>"), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

TEST(BalanceReport, AnUnreadableLineIsNamed) {
  try {
    sim::readMatches(asJsonLines(kMatches) + "{\"match\": 2, \"seats\": \n");
    FAIL() << "a broken line was read";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
  }
}

}  // namespace

namespace {
// n matches of two bots alike in all but the upgrade of their first grant:
// the one granted Rocket kills twice in its minute, the one granted Plasma
// never. Every unit of a group is the same, so the intervals have no width.
std::vector<sim::MatchRecord> twoUpgradesOfAlikeUnits(int n) {
  std::vector<sim::MatchRecord> matches;
  for (int m = 0; m < n; ++m) {
    sim::MatchRecord match;
    match.match = m;
    match.seconds = 60;
    match.sampleEvery = 60;
    for (int seat : {1, 2}) {
      sim::SeatRecord s;
      s.seat = seat;
      s.profile = "Bot" + std::to_string(seat);
      sim::Life life;
      life.from = 0;
      life.to = 60;
      life.levels = {{0, 8}, {1, 16}};
      life.grants = {{seat == 1 ? "Rocket" : "Plasma", 1, 16}};
      if (seat == 1) life.kills = {20, 40};
      s.kills = static_cast<int>(life.kills.size());
      s.lives = {life};
      match.seats.push_back(s);
    }
    matches.push_back(match);
  }
  return matches;
}

std::string rowOf(const std::string& markdown, const std::string& upgrade) {
  size_t at = markdown.find("| " + upgrade + " |");
  return at == std::string::npos ? "" : markdown.substr(at, markdown.find('\n', at) - at);
}
}  // namespace

// Two units that agree give an interval of no width: below the minimum group
// an effect is marked as not shown whatever its interval, in every form.
TEST(BalanceReport, EffectsOfGroupsBelowTheMinimumAreNotShownWhateverTheirInterval) {
  struct Case {
    int units;
    bool shown;
  } cases[] = {{2, false}, {9, false}, {10, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    sim::BalanceReport report = sim::buildReport(twoUpgradesOfAlikeUnits(c.units));
    const sim::Comparison& rocket = upgrade(report, "Rocket").result;
    ASSERT_TRUE(rocket.killsEffect.hasInterval());
    // Two kills in the 59 s from the grant at 1 s, against none.
    EXPECT_NEAR(rocket.killsEffect.low(), 2 * 60.0 / 59, kTight) << "no width";
    EXPECT_NEAR(rocket.killsEffect.high(), 2 * 60.0 / 59, kTight) << "no width";
    EXPECT_EQ(sim::effectShown(rocket, rocket.killsEffect), c.shown);
    const auto json = sim::reportJson(report);
    EXPECT_EQ(json["upgrades"][0]["upgrade"], "Rocket");
    EXPECT_EQ(json["upgrades"][0]["effect"]["killsPerMinute"]["shown"], c.shown);
    const std::string row = rowOf(sim::reportMarkdown(report), "Rocket");
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(row.find("not shown: too few units") == std::string::npos, c.shown) << row;
    const std::string svg = sim::reportSvg(report);
    EXPECT_EQ(svg.find("#1a7f37") != std::string::npos, c.shown) << "drawn green, as shown to help";
  }
}

// The pool of these matches is the 21 weapon upgrades a new player holds;
// those no unit was granted are named, in the catalogue's order.
TEST(BalanceReport, TheUpgradesNeverGrantedAreNamedAndAProfileIsExplained) {
  const std::vector<std::string> neverGranted = {
      "Lightning",     "Red Matter",       "Sonic Wave",       "Railgun",         "Thunder",
      "Rocket x3",     "Lightning x3",     "Red Matter x3",    "Sonic Wave x3",   "Railgun x3",
      "Plasma x3",     "Thunder x3",       "Rocket Split",     "Lightning Split", "Red Matter Split",
      "Sonic Wave Split", "Railgun Split", "Plasma Split",     "Thunder Split"};
  sim::BalanceReport report = sim::buildReport(twoUpgradesOfAlikeUnits(3));
  EXPECT_EQ(report.neverGranted, neverGranted);
  EXPECT_EQ(sim::reportJson(report)["neverGranted"], nlohmann::json(neverGranted));
  const std::string md = sim::reportMarkdown(report);
  EXPECT_NE(md.find("Never granted: 19 of the 21 upgrades every new player holds (the pool of these matches): "
                    "Lightning, Red Matter, Sonic Wave,"),
            std::string::npos)
      << md;
  EXPECT_NE(md.find("*BotN* is the bot of seat N (Bot0 ... Bot11)"), std::string::npos) << md;
}
