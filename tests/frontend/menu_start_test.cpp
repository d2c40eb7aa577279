// What the menu stores on its start, and what it shows from what is stored.
#include <regex>
#include <set>

#include "engine/random.h"
#include "frontend/menu_defaults.h"
#include "menu_fixture.h"

using engine::Prefs;

namespace {
using Value = Prefs::Value;

// Every default a first start writes, with its form.
const std::vector<std::pair<std::string, Value>>& firstStartDefaults() {
  // Built once, on the first call. The type of each value matters, because values of different
  // types never compare equal: active parts are the string "0", upgrades the integer 0.
  static const std::vector<std::pair<std::string, Value>> table = [] {
    std::vector<std::pair<std::string, Value>> t = {
        {"VRK_networkMode", 0},           {"VRK_gameMode", 0},
        {"VRK_serverAddress", std::string("127.0.0.1")},
        {"VRK_playMusic", std::string("true")}, {"VRK_appVolume", 1.0f},
        {"ADD_activeLeg", std::string("0")},    {"ADD_activeShoulder", std::string("0")},
        {"ADD_activeCockpit", std::string("0")}, {"ADD_activeWeapon", std::string("0")},
        {"ADD_activeBack", std::string("0")},   {"Runner", std::string()},
        {"Windsor", std::string()},             {"Copter", std::string()},
        {"Flash", std::string()},               {"Lunch Box", std::string()}};
    // Seven weapons in three forms make the 21 upgrades that the tutorial gate and the priorities
    // list count on.
    for (const char* weapon : {"Rocket", "Lightning", "Red Matter", "Sonic Wave", "Railgun", "Plasma", "Thunder",
                               "Rocket x3", "Lightning x3", "Red Matter x3", "Sonic Wave x3", "Railgun x3", "Plasma x3",
                               "Thunder x3", "Rocket Split", "Lightning Split", "Red Matter Split", "Sonic Wave Split",
                               "Railgun Split", "Plasma Split", "Thunder Split"})
      t.push_back({weapon, 0});
    return t;
  }();
  return table;
}

class MenuStart : public menu_test::Menu {};
}  // namespace

TEST_F(MenuStart, AFirstStartStoresEveryDefaultInItsForm) {
  startMenu();
  const Prefs saved = stored();
  // Checks the values in memory and those read back from the file, so a default that was set but
  // never saved fails as well.
  for (const auto* values : {&world.prefs().values(), &saved.values()}) {
    for (const auto& [key, value] : firstStartDefaults()) {
      auto it = values->find(key);
      ASSERT_NE(it, values->end()) << key;
      EXPECT_EQ(it->second, value) << key;
    }
    ASSERT_TRUE(values->count("VRK_playerName"));
    EXPECT_TRUE(std::regex_match(std::get<std::string>(values->at("VRK_playerName")), std::regex("User[0-9]{4}")));
    // The table has 15 entries and 21 upgrades, 36 in all; the one more is the player name, which
    // is random and so is checked by its form above.
    EXPECT_EQ(values->size(), firstStartDefaults().size() + 1) << "and nothing else";
  }
  // These keys stay absent, yet the menu shows a value for them: the level reads 0 and the
  // sensitivity slider 0.25, without either being stored.
  for (const char* unwritten : {"Sensitivity", "HighScore", "UnbankedXP", "BankedXP", "showRanking"})
    EXPECT_FALSE(world.prefs().hasKey(unwritten)) << unwritten;
  EXPECT_EQ(menu().highScore->text, "Highest Level Achieved: 0");
  EXPECT_FLOAT_EQ(menu().Sensitivity->value(), 0.25f);
  EXPECT_EQ(world.time().requestedFrameRate(), 60);
}

// A new player's name is the device's own: fresh profiles on worlds of one
// seed do not all get one name, so two new players in a room are told apart.
TEST_F(MenuStart, FreshProfilesOnWorldsOfOneSeedGetNamesOfTheirOwn) {
  std::set<std::string> names;
  for (int i = 0; i < 4; ++i) {
    world.prefs().deleteAll();
    // With the seed set back each time, names drawn from the world's own generator would be the
    // same in all four rounds.
    world.random().setSeed(7);
    startMenu();
    names.insert(world.prefs().getString("VRK_playerName"));
  }
  // Two different names are enough. Asking for four would fail now and then, as independent draws
  // may repeat.
  EXPECT_GT(names.size(), 1u) << "four fresh profiles, one name: " << *names.begin();
}

// Whatever is stored stays, in whatever form, and a second start changes nothing.
TEST_F(MenuStart, DefaultsAreWrittenOnlyWhenMissing) {
  std::map<std::string, Value> before;
  for (const auto& [key, value] : firstStartDefaults()) {
    // Each default is replaced by a value of another type: an integer default by "kept", a string
    // or float one by 5. VRK_appVolume, normally 1.0f, becomes the integer 5, which the menu must
    // leave alone.
    Value other = std::holds_alternative<int>(value) ? Value(std::string("kept")) : Value(5);
    before[key] = other;
    if (const int* i = std::get_if<int>(&other)) world.prefs().setInt(key, *i);
    else world.prefs().setString(key, std::get<std::string>(other));
  }
  world.prefs().setString("VRK_playerName", "Rex");
  // The name belongs in the expected map because whole maps are compared, which also shows that
  // the start added no key.
  before["VRK_playerName"] = std::string("Rex");
  startMenu();
  EXPECT_EQ(world.prefs().values(), before);
  startMenu();
  EXPECT_EQ(world.prefs().values(), before);
  EXPECT_EQ(menu().nameField->text(), "Rex");
}

TEST_F(MenuStart, ASecondStartChangesNothing) {
  startMenu();
  // A copy, not a reference; otherwise the store would be compared with itself after the second
  // start.
  const auto first = world.prefs().values();
  startMenu();
  EXPECT_EQ(world.prefs().values(), first);
}

TEST(PlayerName, IsUserAndFourDigitsFromOneTo9998) {
  struct Case {
    int number;
    const char* name;
  } cases[] = {{1, "User0001"}, {42, "User0042"}, {999, "User0999"}, {9998, "User9998"}};
  // Shorter numbers are filled up with zeros to four digits, which keeps every name at eight
  // characters.
  for (const auto& c : cases) EXPECT_EQ(frontend::formatPlayerName(c.number), c.name);
  // The seed is fixed so that the checks of both ends repeat exactly. If the draws are even, 20000
  // of them over 9998 numbers still miss a given end about once in seven, so another seed may fail
  // here.
  engine::Random random(3);
  std::set<int> seen;
  for (int i = 0; i < 20000; ++i) {
    std::string name = frontend::freshPlayerName(random);
    ASSERT_EQ(name.size(), 8u) << name;
    ASSERT_EQ(name.substr(0, 4), "User");
    // Together with the length check this makes sure that four digits follow "User", so std::stoi
    // below always has a number to read.
    ASSERT_EQ(name.find_first_not_of("0123456789", 4), std::string::npos) << name;
    seen.insert(std::stoi(name.substr(4)));
  }
  // The set is sorted, so its first and last elements are the lowest and highest numbers drawn.
  EXPECT_EQ(*seen.begin(), 1);
  EXPECT_EQ(*seen.rbegin(), 9998);
}

// Everything is stored before the start, since the controls are filled then. "False" is the form
// in which closing the settings panel writes the switch.
TEST_F(MenuStart, ShowsTheBestLevelAndTheStoredSettings) {
  world.prefs().setInt("HighScore", 42);
  world.prefs().setString("VRK_playerName", "Rex");
  world.prefs().setFloat("VRK_appVolume", 0.3f);
  world.prefs().setFloat("Sensitivity", 0.6f);
  world.prefs().setString("VRK_playMusic", "False");
  startMenu();
  EXPECT_EQ(menu().highScore->text, "Highest Level Achieved: 42");
  EXPECT_EQ(menu().nameField->text(), "Rex");
  EXPECT_FLOAT_EQ(menu().volumeSlider->value(), 0.3f);
  EXPECT_FLOAT_EQ(menu().Sensitivity->value(), 0.6f);
  EXPECT_FALSE(menu().musicToggle->isOn());
}

TEST(MusicSwitch, IsReadWithoutRegardToCase) {
  struct Case {
    const char* stored;
    bool on;
    bool warned;
  } cases[] = {{"true", true, false},  {"True", true, false},  {"TRUE", true, false}, {"false", false, false},
               {"False", false, false}, {" false ", false, false}, {"", true, true},   {"off", true, true}};
  // Store and log are new for each case, so the count holds only that case's warnings. Spaces
  // around the word do not matter, and a word that is neither true nor false, such as "off",
  // leaves the music on with one warning.
  for (const auto& c : cases) {
    Prefs prefs;
    engine::Log log;
    prefs.setString("VRK_playMusic", c.stored);
    EXPECT_EQ(frontend::readMusicSwitch(prefs, log), c.on) << '"' << c.stored << '"';
    EXPECT_EQ(log.count(engine::LogLevel::Warning), c.warned ? 1u : 0u) << '"' << c.stored << '"';
  }
}
