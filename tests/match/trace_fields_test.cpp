// What the match trace tells a referee on a short fight of three peers:
// which peer of the program wrote each line, which unit each event is about,
// where every unit stands each second, how the seats are counted and why a
// unit went without dying.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "common/trace_referee.h"
#include "match_fixture.h"

using namespace match_test;
using nlohmann::json;

namespace {

std::vector<json> readBack(const std::shared_ptr<std::FILE>& file) {
  std::fflush(file.get());
  std::rewind(file.get());
  std::vector<json> out;
  std::string line;
  for (int c; (c = std::fgetc(file.get())) != EOF;) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    out.push_back(json::parse(line));
    line.clear();
  }
  std::fseek(file.get(), 0, SEEK_END);
  return out;
}

std::vector<json> only(const std::vector<json>& lines, const std::string& ev) {
  std::vector<json> out;
  for (const json& l : lines)
    if (l["ev"] == ev) out.push_back(l);
  return out;
}

struct ThreePeersFight {
  std::shared_ptr<std::FILE> file{std::tmpfile(), [](std::FILE* f) { std::fclose(f); }};
  std::unique_ptr<app::Session> session;
  std::vector<json> lines;

  explicit ThreePeersFight(double seconds) {
    app::SessionOptions o = onlinePeers(3);
    o.seed = 7;
    o.trace = file;
    session = std::make_unique<app::Session>(o);
    session->run(seconds);
    lines = readBack(file);
    if (const char* keep = std::getenv("TORVANE_KEEP_TRACE")) {
      std::FILE* out = std::fopen(keep, "w");
      for (const json& l : lines) std::fprintf(out, "%s\n", l.dump().c_str());
      std::fclose(out);
    }
  }
};

}  // namespace

TEST(TraceFields, AShortFightOfThreePeersTellsEveryUnitAndEverySeat) {
  ThreePeersFight fight(40);
  app::Session& s = *fight.session;
  const std::vector<json>& lines = fight.lines;
  ASSERT_FALSE(lines.empty());

  // Every line names the peer of the program that wrote it. A human that
  // dies plays again under a new number: the client stays.
  std::map<int, std::vector<int>> numbers;  // client -> its peer number in each room, in order
  for (const json& l : lines) {
    ASSERT_TRUE(l.contains("client")) << l;
    if (l["ev"] == "joined") numbers[l["client"].get<int>()].push_back(l["peer"].get<int>());
  }
  ASSERT_EQ(numbers.size(), 3u);
  EXPECT_EQ(numbers[0].front(), 1);
  for (auto& [client, rooms] : numbers) {
    const auto i = static_cast<size_t>(client);
    if (s.alive(i) && s.seated(i)) {
      EXPECT_EQ(rooms.back(), localOf(s.peer(i))) << "client " << client << ": the number of its last life";
    }
  }
  size_t lives = 0;
  for (auto& entry : numbers) lives += entry.second.size();
  EXPECT_GT(lives, 3u) << "someone died and came back in 40 s of fighting";

  // A unit's events carry its view id: the one its "unit" line gave it on that peer.
  std::map<std::pair<int, int>, std::set<int>> viewsOfSeat;  // (client, seat) -> views
  for (const json& u : only(lines, "unit"))
    viewsOfSeat[{u["client"].get<int>(), u["team"].get<int>()}].insert(u["view"].get<int>());
  // Whether the line's client saw a unit of the line's seat with the line's view.
  auto known = [&](const json& l) {
    return viewsOfSeat[{l["client"].get<int>(), l["team"].get<int>()}].count(l["view"].get<int>()) > 0;
  };
  for (const char* ev : {"seat", "shot", "hit", "death"}) {
    SCOPED_TRACE(ev);
    auto events = only(lines, ev);
    if (std::string(ev) != "death") {
      EXPECT_FALSE(events.empty());
    }
    for (const json& e : events) {
      ASSERT_TRUE(e.contains("view")) << e;
      EXPECT_TRUE(known(e)) << e;
    }
  }

  // Every second, each peer tells where the units it owns stand: its own
  // human, and on the master every bot.
  std::map<int, std::map<int, std::set<int>>> placed;  // client -> whole second -> seats
  for (const json& p : only(lines, "pos")) {
    ASSERT_EQ(p["pos"].size(), 3u) << p;
    EXPECT_TRUE(known(p)) << p;
    placed[p["client"].get<int>()][static_cast<int>(std::floor(p["t"].get<double>()))].insert(p["team"].get<int>());
  }
  for (int client = 0; client < 3; ++client)
    EXPECT_GE(placed[client].size(), 20u) << "client " << client << " placed its unit in most seconds";
  size_t mostPlaced = 0;
  for (auto& inSecond : placed[0]) mostPlaced = std::max(mostPlaced, inSecond.second.size());
  EXPECT_GE(mostPlaced, 10u) << "the master places its bots and its own unit";

  // The seat counts by the master alone (each client knows who that is from
  // its "joined" and "master" lines); two joiners take the seats of two
  // bots, who go without dying on every peer as the joiner's unit comes.
  std::map<int, int> masterSeenBy;  // client -> master
  std::vector<json> counts, removals;
  for (const json& l : lines) {
    const int client = l["client"].get<int>();
    if (l["ev"] == "joined") masterSeenBy[client] = l["master"].get<int>();
    if (l["ev"] == "master") masterSeenBy[client] = l["actor"].get<int>();
    if (l["ev"] == "seats") counts.push_back(l);
    if (l["ev"] == "removed") removals.push_back(l);
    if (l["ev"] == "seats") EXPECT_EQ(l["peer"], masterSeenBy[client]) << l;
  }
  ASSERT_FALSE(counts.empty());
  std::vector<int> humans = counts.back()["playerSize"], bots = counts.back()["botSize"];
  ASSERT_EQ(humans.size(), 12u);
  for (size_t seat = 0; seat < 12; ++seat) EXPECT_EQ(humans[seat] + bots[seat], 1) << "seat " << seat;
  std::set<int> replaced;
  for (const json& r : removals) {
    EXPECT_TRUE(known(r) || r["team"] == -1) << r;
    if (r["why"] == "replaced" && r["t"].get<double>() < 1) replaced.insert(r["team"].get<int>());
  }
  EXPECT_EQ(replaced, (std::set<int>{1, 2})) << "the bots of seats 1 and 2 made way for the joiners";
  bool ownerLeft = false;
  for (const json& r : removals) ownerLeft |= r["why"] == "left";
  EXPECT_TRUE(ownerLeft) << "a dead human's unit goes with it";

  // A short fight on a perfect network breaks no rule the referee holds it
  // to, but for the levels: two whole-array writes of "score" that cross
  // lose a point now and then even here (condition_table_test.cpp has them).
  std::vector<test_support::Violation> broken;
  for (const auto& v : test_support::refereeTrace(lines))
    if (v.rule != "level") broken.push_back(v);
  EXPECT_TRUE(broken.empty()) << test_support::describe(broken);
}
