// Whole headless matches in which everyone fights: what the trace and the
// match summary say about deaths, kills, orbs, levels and grants.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "app/headless_run.h"
#include "common/capture.h"
#include "common/scratch_folder.h"
#include "common/trace_referee.h"

namespace {

std::vector<nlohmann::json> readLines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
  return out;
}

std::vector<nlohmann::json> only(const std::vector<nlohmann::json>& events, const std::string& ev) {
  std::vector<nlohmann::json> out;
  for (auto& e : events)
    if (e["ev"] == ev) out.push_back(e);
  return out;
}

app::Options fightFor(double seconds, const test_support::ScratchFolder& dir) {
  app::Options o;
  o.headless = true;
  o.seconds = seconds;
  o.seed = 1;
  o.prefsFile = dir.file("prefs.json");
  o.traceFile = dir.file("trace.jsonl");
  o.summaryFile = dir.file("summary.json");
  return o;
}

std::string run(const app::Options& o) {
  return test_support::capture([&](std::FILE* out) { EXPECT_EQ(app::runHeadless(o, out), 0); });
}

}  // namespace

// Three minutes offline: bots and the local human die, orbs raise levels past
// 8, grants follow, the human plays a second life after the menu, and the
// summary's kills are the deaths that had a killer, seat by seat.
TEST(HeadlessFight, ThreeMinutesOfflineAreARealMatchAndTheSummaryAddsUp) {
  test_support::ScratchFolder dir;
  app::Options o = fightFor(180, dir);
  std::string out = run(o);
  auto events = readLines(o.traceFile);
  auto deaths = only(events, "death");
  std::map<int, int> diedInSeat, killedBySeat;
  int humanDeaths = 0;
  double humanDied = -1;
  for (auto& d : deaths) {
    ++diedInSeat[d["team"].get<int>()];
    if (d["by"] != -1 && d["by"] != d["team"]) ++killedBySeat[d["by"].get<int>()];
    if (d["team"] == 0) {
      ++humanDeaths;
      if (humanDied < 0) humanDied = d["t"];
    }
  }
  EXPECT_GT(deaths.size(), static_cast<size_t>(humanDeaths)) << "bots die";
  ASSERT_GE(humanDeaths, 1) << out;
  bool seatedAgain = false;
  for (auto& e : only(events, "seat")) seatedAgain |= e["bot"] == false && e["t"].get<double>() > humanDied;
  EXPECT_TRUE(seatedAgain) << "Play again from the menu after the death";
  EXPECT_FALSE(only(events, "orb").empty());
  int highest = 0;
  for (auto& e : only(events, "score"))
    for (int level : e["levels"].get<std::vector<int>>()) highest = std::max(highest, level);
  EXPECT_GT(highest, 16);
  EXPECT_FALSE(only(events, "grant").empty());

  std::ifstream in(o.summaryFile);
  nlohmann::json summary = nlohmann::json::parse(in);
  int kills = 0;
  for (auto& seat : summary["seats"]) {
    int n = seat["seat"];
    SCOPED_TRACE("seat " + std::to_string(n));
    EXPECT_EQ(seat["deaths"], diedInSeat[n]);
    EXPECT_EQ(seat["kills"], killedBySeat[n]);
    EXPECT_GE(seat["bestLevel"].get<int>(), 8);
    size_t traced = 0;
    for (auto& g : only(events, "grant")) traced += g["team"] == n;
    EXPECT_EQ(seat["grants"].size(), traced);
    kills += seat["kills"].get<int>();
  }
  EXPECT_EQ(summary["kills"], kills);
  EXPECT_EQ(summary["deaths"].get<int>(), static_cast<int>(deaths.size()));
  EXPECT_EQ(kills + summary["deathsWithoutKiller"].get<int>(), static_cast<int>(deaths.size()));
  EXPECT_NE(out.find("seat  kills  deaths  best   upgrades"), std::string::npos) << out;
}

// Three peers in one room: every death that more than one of them saw, they
// saw with the same victim, killer and level, and none that was in the room
// all along missed one, a death with no killer included. (A human between
// lives is on the menu and misses what happens meanwhile.)
TEST(HeadlessFight, ThreePeersAgreeOnEveryDeath) {
  test_support::ScratchFolder dir;
  app::Options o = fightFor(60, dir);
  o.peers = 3;
  o.unlockAll = true;
  o.summaryFile.clear();
  std::string out = run(o);
  const auto lines = readLines(o.traceFile);
  for (const auto& v : test_support::refereeTrace(lines))
    EXPECT_NE(v.rule, "death") << test_support::describe({v});
  auto deaths = only(lines, "death");
  constexpr double kSameDeath = 0.2;  // the master hears it first, the others a frame or two later
  std::vector<std::vector<nlohmann::json>> seen;  // one entry per death, one line per peer
  for (auto& d : deaths) {
    auto same = std::find_if(seen.begin(), seen.end(), [&](const std::vector<nlohmann::json>& s) {
      return s[0]["team"] == d["team"] && d["t"].get<double>() - s[0]["t"].get<double>() < kSameDeath;
    });
    if (same == seen.end())
      seen.push_back({d});
    else
      same->push_back(d);
  }
  size_t seenByAll = 0;
  for (auto& s : seen) {
    seenByAll += s.size() == 3;
    for (auto& d : s) {
      EXPECT_EQ(d["by"], s[0]["by"]) << d;
      EXPECT_EQ(d["level"], s[0]["level"]) << d;
    }
  }
  EXPECT_GE(seenByAll, 5u) << out;
}
