// Whole runs of the game program: headless matches read back from their traces.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "app/headless_run.h"
#include "common/capture.h"
#include "common/child_process.h"
#include "common/scratch_folder.h"

namespace {


// What one peer's trace says about the seats.
struct PeerView {
  // Sets, so a seat filled or built again after a death counts once. A seat stays in humanSeats
  // once a human has held it, even if a bot takes it later.
  std::set<int> seated, assembled, humanSeats;
  std::vector<std::vector<int>> levels;  // every change of "score", in order
};

// Any event creates its peer's entry, so the map's size counts every peer that wrote at least one
// line, seated or not. A file that can't be opened gives an empty map, which is why callers check
// the size before they use begin().
std::map<int, PeerView> readTrace(const std::filesystem::path& file) {
  std::map<int, PeerView> peers;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    auto j = nlohmann::json::parse(line);
    EXPECT_TRUE(j.contains("t") && j.contains("peer") && j.contains("ev")) << line;
    PeerView& v = peers[j["peer"].get<int>()];
    const std::string ev = j["ev"];
    if (ev == "seat") {
      v.seated.insert(j["team"].get<int>());
      if (!j["bot"].get<bool>()) v.humanSeats.insert(j["team"].get<int>());
    }
    if (ev == "assemble") v.assembled.insert(j["team"].get<int>());
    if (ev == "score") v.levels.push_back(j["levels"].get<std::vector<int>>());
  }
  return peers;
}

// A headless offline run of seed 1 whose stored settings and trace live in dir.
app::Options headlessRun(const test_support::ScratchFolder& dir, const std::string& name, double seconds) {
  // The name keeps the settings and trace of runs that share a folder apart; the folder must
  // outlive the run and the reading of its trace.
  app::Options o;
  o.headless = true;
  o.seconds = seconds;
  o.seed = 1;
  o.prefsFile = dir.file(name + ".json");
  o.traceFile = dir.file(name + ".jsonl");
  return o;
}

// Returns what the run printed. A non-zero result is recorded without stopping the test, so the
// caller still has the output to show with its own failures.
std::string run(app::Options options) {
  return test_support::capture([&](std::FILE* out) { EXPECT_EQ(app::runHeadless(options, out), 0); });
}

const std::set<int> kAllSeats = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
}  // namespace

TEST(HeadlessRuns, AnOfflineMatchSeatsAndBuildsTwelveUnits) {
  test_support::ScratchFolder dir;
  app::Options o = headlessRun(dir, "offline", 30);
  std::string out = run(o);
  auto peers = readTrace(o.traceFile);
  ASSERT_EQ(peers.size(), 1u) << out;
  PeerView& v = peers.begin()->second;
  EXPECT_EQ(v.seated, kAllSeats);
  EXPECT_EQ(v.assembled, kAllSeats);
  EXPECT_EQ(v.humanSeats, std::set<int>{0});
  EXPECT_NE(out.find("0     User"), std::string::npos) << out;
}

// Power-ups lie round the central block, where the autopilot's routes pass.
TEST(HeadlessRuns, ATwoMinuteOfflineMatchGrantsPickupsOnTheMaster) {
  test_support::ScratchFolder dir;
  app::Options o = headlessRun(dir, "pickups", 120);
  std::string out = run(o);
  std::ifstream in(o.traceFile);
  std::string line;
  std::set<std::string> kinds;
  while (std::getline(in, line)) {
    auto j = nlohmann::json::parse(line);
    if (j["ev"] != "pickup") continue;
    // An offline match has one peer, number 1, and it is the master, so a pickup traced under
    // another number would have been granted by the wrong peer.
    EXPECT_EQ(j["peer"], 1) << line;
    EXPECT_TRUE(j["team"].is_number_integer() && j["value"].is_number_integer()) << line;
    kinds.insert(j["kind"].get<std::string>());
  }
  EXPECT_FALSE(kinds.empty()) << out;
  for (const std::string& kind : kinds) EXPECT_TRUE(kind == "health" || kind == "shield" || kind == "bullet") << kind;
}

TEST(HeadlessRuns, ThreePeersInOneProcessHoldTheFirstThreeSeats) {
  test_support::ScratchFolder dir;
  app::Options o = headlessRun(dir, "three", 30);
  o.peers = 3;
  o.unlockAll = true;
  std::string out = run(o);
  auto peers = readTrace(o.traceFile);
  // A human who dies comes back under a new number; the first lives are peers 1 to 3.
  std::erase_if(peers, [](auto& p) { return p.first > 3; });
  ASSERT_EQ(peers.size(), 3u) << out;
  // Each peer's own trace must show all twelve seats; one peer's view can't make up for a seat
  // another never saw.
  for (auto& [peer, v] : peers) {
    EXPECT_EQ(v.seated, kAllSeats) << "peer " << peer;
    EXPECT_EQ(v.assembled, kAllSeats) << "peer " << peer;
    EXPECT_EQ(v.humanSeats, (std::set<int>{0, 1, 2})) << "peer " << peer;
  }
  for (int i = 1; i <= 3; ++i)
    EXPECT_TRUE(std::filesystem::exists(dir.file("three-peer" + std::to_string(i) + ".json")))
        << "every peer keeps its own preferences";
}

// Two game processes meet through a real room server.
TEST(HeadlessRuns, TwoClientProcessesPlayThroughTheRoomServer) {
  test_support::ScratchFolder dir;
  using test_support::Child;
  Child server({TORVANE_SERVER_BIN, "--host", "127.0.0.1", "--port", "0", "--http-port", "0", "--host-matches", "off"});
  ASSERT_TRUE(server.started());
  auto listening = server.waitFor("listening on 127.0.0.1:", 10);
  ASSERT_TRUE(listening) << server.transcript();
  std::string address = "127.0.0.1:" + listening->substr(listening->rfind(':') + 1);
  auto client = [&](int n, const std::string& seconds) {
    std::string id = std::to_string(n);
    return std::vector<std::string>{TORVANE_BIN, "--headless", "--unlock-all", "--seconds", seconds, "--seed", id,
                                    "--server", address, "--prefs", dir.file("client" + id + ".json").string(),
                                    "--trace", dir.file("client" + id + ".jsonl").string()};
  };
  Child first(client(1, "10"));
  ASSERT_TRUE(server.waitFor("created", 10)) << server.transcript();
  Child second(client(2, "8"));
  EXPECT_EQ(second.waitExit(30), 0) << second.transcript();
  EXPECT_EQ(first.waitExit(30), 0) << first.transcript();
  for (int n : {1, 2}) {
    auto peers = readTrace(dir.file("client" + std::to_string(n) + ".jsonl"));
    ASSERT_EQ(peers.size(), 1u) << "client " << n;
    PeerView& v = peers.begin()->second;
    EXPECT_EQ(v.humanSeats, (std::set<int>{0, 1})) << "client " << n;
    EXPECT_EQ(v.seated, kAllSeats) << "client " << n << ": bots in the ten other seats";
    EXPECT_EQ(v.assembled, kAllSeats) << "client " << n;
  }
  // The joiner heard the room's levels. (That the two tell the same story of
  // them is for the referee of the in-process runs: a writer shows its own
  // level changes before the server relays them, so two peers' "score" lines
  // are no longer the same arrays in the same order.)
  auto joiner = readTrace(dir.file("client2.jsonl")).begin()->second.levels;
  ASSERT_FALSE(joiner.empty());
  EXPECT_NE(second.transcript().find("1     User"), std::string::npos) << second.transcript();
  EXPECT_NE(second.transcript().find("0     User"), std::string::npos) << second.transcript();
  server.signal(SIGTERM);
  EXPECT_EQ(server.waitExit(10), 0);
}

namespace {
// Keeps the events in file order. A missing file gives an empty list, so callers check for that
// before they loop or index.
std::vector<nlohmann::json> events(const std::filesystem::path& file, const std::string& ev) {
  std::vector<nlohmann::json> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    auto j = nlohmann::json::parse(line);
    if (j["ev"] == ev) out.push_back(j);
  }
  return out;
}

}  // namespace

// Everyone fights: the local unit fires at what it sees, the bots at what
// they scan, and the master judges the hits.
TEST(HeadlessRuns, AMinuteOfflineHasEveryonesShotsAndTheMastersHits) {
  test_support::ScratchFolder dir;
  app::Options o = headlessRun(dir, "fight", 60);
  run(o);
  auto shots = events(o.traceFile, "shot");
  auto hits = events(o.traceFile, "hit");
  ASSERT_FALSE(shots.empty());
  ASSERT_FALSE(hits.empty());
  std::set<int> shooters;
  for (auto& shot : shots) {
    shooters.insert(shot["team"].get<int>());
    EXPECT_GE(shot["kind"].get<int>(), 0);
    EXPECT_LE(shot["kind"].get<int>(), 15);
  }
  EXPECT_TRUE(shooters.count(0)) << "the local unit fires";
  // At least seven seats must fire; with seat 0 among them, that means six or more different bots.
  EXPECT_GT(shooters.size(), 6u) << "and so do the bots";
  for (auto& hit : hits) {
    EXPECT_EQ(hit["peer"], shots[0]["peer"]) << "offline, the one peer is the master";
    EXPECT_NE(hit["by"], hit["team"]) << "nobody hits itself";
    // Only the local player's own damage upgrades change the arithmetic below.
    if (hit["team"] == 0) continue;
    // Health comes first, then shield, both from before the hit. From {5, 2} any damage must leave
    // shield 1 and health 5: one shield point absorbs the whole hit. From {5, 0}, damage 3 must
    // leave health 2. The subtraction isn't clamped, so {2, 0} with damage 5 is expected to give
    // -3.
    auto was = hit["was"].get<std::vector<int>>();
    EXPECT_EQ(was.size(), 2u);
    if (was[1] > 0) {
      EXPECT_EQ(hit["shield"], was[1] - 1) << "a shield takes one point per hit";
      EXPECT_EQ(hit["health"], was[0]);
    } else {
      EXPECT_EQ(hit["health"], was[0] - hit["damage"].get<int>());
    }
  }
}

TEST(HeadlessRuns, TheSameSeedWritesTheSameTraceWithThreePeers) {
  test_support::ScratchFolder dir;
  app::Options o;
  o.headless = true;
  o.seconds = 60;
  o.seed = 9;
  o.peers = 3;
  o.unlockAll = true;
  std::string traces[2];
  for (int i = 0; i < 2; ++i) {
    // Each pass gets its own settings file; sharing one would let what the first run stored change
    // the start of the second.
    o.prefsFile = dir.file("same" + std::to_string(i) + ".json");
    o.traceFile = dir.file("same" + std::to_string(i) + ".jsonl");
    run(o);
    traces[i] = test_support::readBytes(o.traceFile);
  }
  // Two matches in which nothing happened would also be equal. These checks read only the second
  // trace, and the comparison below extends them to the first.
  EXPECT_FALSE(events(o.traceFile, "shot").empty());
  EXPECT_FALSE(events(o.traceFile, "hit").empty());
  // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print both whole traces.
  EXPECT_TRUE(traces[0] == traces[1]) << "the two traces differ";
}
