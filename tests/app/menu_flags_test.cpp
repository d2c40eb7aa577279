// Headless runs that use the menu as a player would: banking with --bank,
// choosing parts with --garage and upgrades with --prioritise, on one
// preferences file across runs.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/headless_run.h"
#include "app/options.h"
#include "app/session.h"
#include "common/capture.h"
#include "common/scratch_folder.h"
#include "content/menu_scene.h"
#include "content/parts.h"
#include "content/scenes.h"
#include "frontend/ui_main.h"
#include "progression/upgrade_manager.h"

namespace {
using progression::upgradeManager;

struct RunResult {
  int exitCode = -1;
  std::string out;
};

// The exit code is set inside the capture callback, so the result pairs it with the text of the
// same run.
RunResult run(const app::Options& options) {
  RunResult r;
  r.out = test_support::capture([&](std::FILE* out) { r.exitCode = app::runHeadless(options, out); });
  return r;
}

app::Options headless(const test_support::ScratchFolder& dir, double seconds) {
  app::Options o;
  o.headless = true;
  o.seconds = seconds;
  o.prefsFile = dir.file("prefs.json");
  return o;
}

// A failed load is recorded as a test failure, but the caller still gets a preferences object and
// carries on.
engine::Prefs storedPrefs(const std::filesystem::path& file) {
  engine::Prefs prefs(file);
  engine::Log log;
  EXPECT_TRUE(prefs.load(log));
  return prefs;
}

// Starts from preferences that were never loaded, so the one key is all there is to save.
// ASSERT_TRUE needs a void function and leaves only this helper, not the test that called it.
void storeOnly(const std::filesystem::path& file, const std::string& key, int value) {
  engine::Prefs prefs(file);
  prefs.setInt(key, value);
  ASSERT_TRUE(prefs.save());
}

// The parts the local human's machine was built from, by that peer's trace.
std::vector<int> localAssembly(const std::filesystem::path& trace) {
  std::ifstream in(trace);
  std::string line;
  // The trace is read in order: a seat event that is not a bot's gives the human's team, and the
  // first assemble event for that team after it gives the parts. With the human on team 2, an
  // assemble line for team 0 is passed over. A trace without such a pair gives an empty list,
  // which the tests read as no match played.
  int humanSeat = -1;
  while (std::getline(in, line)) {
    auto j = nlohmann::json::parse(line);
    if (j["ev"] == "seat" && !j["bot"].get<bool>()) humanSeat = j["team"];
    if (j["ev"] == "assemble" && j["team"] == humanSeat) return j["parts"].get<std::vector<int>>();
  }
  return {};
}

// A garage part the store holds: its category and index in that category's list.
std::optional<std::pair<garage::Part, int>> anUnlockedPart(const engine::Prefs& prefs) {
  for (garage::Part category : garage::kParts) {
    const auto& names = content::partTemplateNames(category);
    // Index 0 is passed over because a default tuple already holds it, so choosing it could not be
    // told apart from choosing nothing.
    for (int value = 1; value < content::kPartsPerCategory; ++value)
      if (prefs.hasKey(std::string(names[static_cast<size_t>(value)]))) return std::make_pair(category, value);
  }
  return std::nullopt;
}

// Counts keys, not values: an unlocked entry that is not prioritised is stored as 0 and still
// counts.
int unlockedEntries(const engine::Prefs& prefs) {
  int n = 0;
  for (auto entry : upgradeManager::upgradeList) n += prefs.hasKey(std::string(entry));
  return n;
}
}  // namespace

// Run one plays offline and banks what it brought; run two builds its
// machine with a part that run one unlocked.
TEST(MenuFlags, ARunBanksAndTheNextOneBuildsWithAnUnlockedPart) {
  test_support::ScratchFolder dir;
  app::Options first = headless(dir, 12);
  storeOnly(first.prefsFile, "UnbankedXP", 200);  // what the last matches' level changes left to bank
  first.menu.bank = true;
  first.traceFile = dir.file("first.jsonl");
  RunResult one = run(first);
  ASSERT_EQ(one.exitCode, 0) << one.out;
  EXPECT_FALSE(localAssembly(first.traceFile).empty()) << "run one played a match\n" << one.out;
  engine::Prefs afterOne = storedPrefs(first.prefsFile);
  // The fallback of -1 tells a missing key from a stored 0, so this passes only if the banking
  // wrote the 0 itself.
  EXPECT_EQ(afterOne.getInt("UnbankedXP", -1), 0);
  // A new preferences file counts 21 unlocked entries, so more than 21 means that banking the 200
  // points unlocked something.
  EXPECT_GT(unlockedEntries(afterOne), 21) << one.out;
  EXPECT_NE(one.out.find("experience banked:"), std::string::npos) << one.out;

  auto part = anUnlockedPart(afterOne);
  ASSERT_TRUE(part) << "this seed unlocks a garage part";
  // The same folder means the same preferences file, so the part unlocked by run one is available
  // to run two.
  app::Options second = headless(dir, 3);
  second.menu.parts = garage::PartTuple{};
  (*second.menu.parts)[part->first] = part->second;
  second.traceFile = dir.file("second.jsonl");
  RunResult two = run(second);
  ASSERT_EQ(two.exitCode, 0) << two.out;
  // Every category but the chosen one stays at index 0. If the part found were index 2 of the
  // fourth category, the machine would be 0, 0, 0, 2, 0.
  std::vector<int> expected(5, 0);
  expected[static_cast<size_t>(part->first)] = part->second;
  EXPECT_EQ(localAssembly(second.traceFile), expected) << two.out;
  // The choice must also be stored for later runs, as the index written out as a string.
  EXPECT_EQ(storedPrefs(first.prefsFile).getString(garage::activePartKey(part->first)), std::to_string(part->second));
}

// Experience earned during the match (as its level-up grants store it) is
// banked when the run ends, after a planned leave that shows no error.
TEST(MenuFlags, BankingAtTheEndLeavesTheMatchForTheMenuAndBanks) {
  test_support::ScratchFolder dir;
  app::SessionOptions options;
  options.prefsFile = dir.file("prefs.json").string();
  options.menu.bank = true;
  // The session is driven directly here, not through runHeadless, so that the test can change the
  // preferences in the middle of a match.
  app::Session session(options);
  engine::World& world = session.peer(0);
  session.run(3);
  // The points below have to arrive during a match, so the test stops here if the peer has no seat
  // yet.
  ASSERT_TRUE(session.seated(0));
  world.prefs().setInt("UnbankedXP", 45);
  session.finishByBanking();
  // Leaving and banking take some frames after the request, so the session is stepped until it
  // reports that it is finished. The limit of 60 * 30 = 1800 steps, 30 s at 60 frames a second,
  // turns a hang into a failure.
  for (int i = 0; i < 60 * 30 && !session.finished(); ++i) session.step();
  ASSERT_TRUE(session.finished());
  EXPECT_EQ(world.activeSceneIndex(), content::kMenuScene);
  engine::World::Scope in(world);
  auto* menu = world.findFirst<frontend::UIMain>();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->connectionErrorWindow->activeFlag()) << "a planned leave";
  engine::Prefs stored = storedPrefs(dir.file("prefs.json"));
  EXPECT_EQ(stored.getInt("UnbankedXP", -1), 0);
  // The 45 points end as one more unlock, from 21 to 22, with 15 left in the bank, so 30 of them
  // went into the unlock.
  EXPECT_EQ(stored.getInt("BankedXP", -1), 15);
  EXPECT_EQ(unlockedEntries(stored), 22);
  // Five more seconds give the pilot time to start another match, which it must not do once
  // finished.
  session.run(5);
  EXPECT_EQ(world.activeSceneIndex(), content::kMenuScene) << "a finished pilot presses Play no more";
}

TEST(MenuFlags, PartsAndUpgradesThatDoNotExistAreRefused) {
  // An index or name outside the lists ends the run with exit 2, unlike a locked one, which is
  // only reported. Rocket is a good name, but it does not save the list it shares with Rocket x4;
  // rocket fails because case counts, and Trekker because it is a garage leg and not an entry of
  // the priorities list.
  struct Case {
    std::optional<garage::PartTuple> parts;
    std::vector<std::string> priorities;
    std::string message;
  } cases[] = {
      {garage::PartTuple{{0, 0, 0, 9, 0}}, {}, "--garage: the garage has no weapon 9"},
      {garage::PartTuple{{5, 0, 0, 0, 0}}, {}, "--garage: the garage has no leg 5"},
      {std::nullopt, {"Rocket", "Rocket x4"}, "--prioritise: the priorities list has no upgrade named \"Rocket x4\""},
      {std::nullopt, {"Trekker"}, "--prioritise: the priorities list has no upgrade named \"Trekker\""},
      {std::nullopt, {"rocket"}, "--prioritise: the priorities list has no upgrade named \"rocket\""},
  };
  for (const auto& c : cases) {
    test_support::ScratchFolder dir;
    app::Options o = headless(dir, 2);
    o.menu.parts = c.parts;
    o.menu.priorities = c.priorities;
    RunResult r = run(o);
    EXPECT_EQ(r.exitCode, 2) << c.message;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
}

// As the garage's cards and the list's toggle would: a locked part stays
// unchosen, a locked upgrade unmarked, and a fourth priority finds the limit.
TEST(MenuFlags, LockedChoicesAndTheLimitAreRefusedAsTheScreensDo) {
  test_support::ScratchFolder dir;
  app::Options o = headless(dir, 2);
  storeOnly(o.prefsFile, "Dash", 0);  // leg 2 unlocked; leg 1 ("Trekker") is not
  o.menu.parts = garage::PartTuple{{1, 0, 0, 0, 0}};
  // The order matters: Rocket takes the first place, Frenzy is locked and takes none, Plasma and
  // Railgun x3 fill the second and third, and Thunder then meets the limit.
  o.menu.priorities = {"Rocket", "Frenzy", "Plasma", "Railgun x3", "Thunder"};
  RunResult r = run(o);
  // Locked choices and the limit are told in the log but do not fail the run.
  ASSERT_EQ(r.exitCode, 0) << r.out;
  engine::Prefs stored = storedPrefs(o.prefsFile);
  EXPECT_EQ(stored.getString("ADD_activeLeg"), "0");
  EXPECT_NE(r.out.find("--garage: leg 1 (Trekker) is locked; the stored choice stays"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--prioritise: Frenzy is locked"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--prioritise: Thunder not prioritised: Max Limit"), std::string::npos) << r.out;
  // The stored value is the mark: 1 for prioritised, 0 for unlocked but unmarked, as with Thunder
  // below. A locked entry such as Frenzy has no key at all, and being refused must not create one.
  for (const char* name : {"Rocket", "Plasma", "Railgun x3"}) EXPECT_EQ(stored.getInt(name, -1), 1) << name;
  EXPECT_EQ(stored.getInt("Thunder", -1), 0);
  EXPECT_FALSE(stored.hasKey("Frenzy"));
}

TEST(MenuFlags, AGarageListMustBeFiveIndices) {
  // Exactly five plain indices pass. Too few, too many, a letter, a minus sign, an empty item, a
  // trailing comma and a leading space are each refused.
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"0,1,2,3,4", true}, {"1,2", false},     {"0,0,0,0,0,0", false}, {"a,0,0,0,0", false},
               {"-1,0,0,0,0", false}, {"0,0,,0,0", false}, {"0,0,0,0,0,", false},  {" 1,0,0,0,0", false}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {"torvane", "--headless", "--garage", c.text};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not grow or go away before the
    // parser has run.
    for (auto& a : args) argv.push_back(a.data());
    int exitCode = -1;
    std::optional<app::Options> parsed;
    test_support::capture([&](std::FILE*) { parsed = app::parseOptions(static_cast<int>(argv.size()), argv.data(), exitCode); });
    EXPECT_EQ(parsed.has_value(), c.ok) << c.text;
    if (!c.ok) EXPECT_EQ(exitCode, 2) << c.text;
  }
  // The names are split at semicolons, so a name may contain spaces.
  EXPECT_EQ(app::parseUpgradeList("Red Matter;Rocket x3"), (std::vector<std::string>{"Red Matter", "Rocket x3"}));
}
