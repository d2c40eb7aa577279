// The roster of an automated client: on the menu it takes one of its names
// and that name's machine as this device's own, and presses Play as a
// player would.
#include <gtest/gtest.h>

#include <set>

#include "bots/bot_server.h"
#include "combat/player.h"
#include "connection/game_manager.h"
#include "common/trace_capture.h"
#include "connection/keys.h"
#include "connection/player_extensions.h"
#include "frontend/menu_fixture.h"
#include "garage/part.h"

namespace {

using connection::PrefsKeys;

const std::vector<std::string> kNames{"Alpha", "Bravo", "Charlie"};
const std::vector<bots::botProfile> kProfiles{{{1, 2, 0, 1, 2}}, {{2, 0, 1, 2, 1}}};  // none for Charlie

class Roster : public menu_test::Menu {
 protected:
  // Loads the menu with a roster on it; its first frame starts both.
  void startWithRoster() {
    world.loadSceneNow(content::kMenuScene);
    auto& roster = world.createObject("Roster").addComponent<bots::BotServer>();
    roster.uiMain = engine::Ref<frontend::UIMain>(menu());
    roster.listofIGN = kNames;
    roster.skin = kProfiles;
    world.step(menu_test::kFrame);
  }
  std::vector<int> storedParts() {
    std::vector<int> parts;
    for (garage::Part part : garage::kParts) parts.push_back(std::stoi(world.prefs().getString(garage::activePartKey(part))));
    return parts;
  }
  size_t pickedName() {
    std::string name = world.prefs().getString(PrefsKeys::playerName);
    auto it = std::find(kNames.begin(), kNames.end(), name);
    EXPECT_NE(it, kNames.end()) << name;
    return static_cast<size_t>(it - kNames.begin());
  }
  bool shown(const engine::Ref<engine::SceneObject>& window) { return window && window->activeInTree(); }
};

}  // namespace

// Every start draws anew: a name with a machine stores that machine, the name
// without one the first part of every list; then Play is pressed, which on a
// device with few unlocks shows the tutorial first.
TEST_F(Roster, EachStartTakesANameWithItsMachineOrTheFirstPartsAndPressesPlay) {
  std::set<size_t> seen;
  for (int start = 0; start < 30 && seen.size() < kNames.size(); ++start) {
    world.prefs().deleteAll();
    startWithRoster();
    size_t a = pickedName();
    seen.insert(a);
    SCOPED_TRACE(kNames[a]);
    EXPECT_EQ(storedParts(), a < kProfiles.size() ? kProfiles[a].parts : std::vector<int>(5, 0));
    EXPECT_TRUE(shown(menu().tutorial)) << "pressed Play as a new player would";
  }
  EXPECT_EQ(seen.size(), kNames.size()) << "every name is drawn in time";
}

TEST_F(Roster, AMachineThatIsNotFivePartsIsNotUsed) {
  world.loadSceneNow(content::kMenuScene);
  auto& roster = world.createObject("Roster").addComponent<bots::BotServer>();
  roster.listofIGN = {"Delta"};
  roster.skin = {{{1, 2, 0, 1}}};
  world.step(menu_test::kFrame);
  EXPECT_EQ(world.prefs().getString(PrefsKeys::playerName), "Delta");
  EXPECT_EQ(storedParts(), std::vector<int>(5, 0));
}

// Past the tutorial the device plays offline, its machine built from the roster's profile.
TEST_F(Roster, TheMatchIsPlayedUnderTheRostersNameAndMachine) {
  size_t a = kNames.size();
  for (int start = 0; start < 30 && a >= kProfiles.size(); ++start) {
    world.prefs().deleteAll();
    startWithRoster();
    a = pickedName();
  }
  ASSERT_LT(a, kProfiles.size());
  test_support::TraceCapture trace(world);
  ASSERT_TRUE(menu().tutorialContinueButton->click());
  combat::Player* local = nullptr;
  for (int i = 0; i < 600 && !(local && local->assembled); ++i) {
    world.step(menu_test::kFrame);
    auto* gm = connection::GameManager::GetInstance();
    local = gm ? gm->localPlayer.get() : nullptr;
  }
  ASSERT_TRUE(local && local->assembled);
  std::vector<int> built;
  for (auto& e : trace.events("assemble"))
    if (e["team"] == local->team()) built = e["parts"].get<std::vector<int>>();
  EXPECT_EQ(built, kProfiles[a].parts);
  EXPECT_EQ(connection::PlayerExtensions::GetName(local->GetView()), kNames[a]);
}
