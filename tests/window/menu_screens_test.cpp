// The menu's screens in the window: each button of the menu bar opens its
// screen where a player sees all of it, and its close control, clicked,
// closes it again.
#include "window_fixture.h"

#include "content/menu_scene.h"
#include "engine/pointer_router.h"

using namespace window_test;

namespace {
// Clicks through the menu in a window: a test finds a control through MenuLinks or by name, works
// out its screen rectangle with placeOf(), clicks there and plays on a little before it looks at
// the result. expectShown() checks that an opened screen is active and lies wholly on the display.
// The tests that send clicks first close the version window, which lies over everything and would
// take them.
engine::ScreenRect placeOf(app::WindowClient& client, const engine::Widget& w) {
  return engine::screenRectOf(w, client.world().system<engine::Input>().screenSize);
}

// Half a unit of slack on each side allows for rounding: on a screen 1280 wide a right edge at
// 1280.4 passes and one at 1281 does not.
bool onScreen(const engine::ScreenRect& r, glm::vec2 screen) {
  return r.left >= -0.5f && r.top >= -0.5f && r.left + r.width <= screen.x + 0.5f &&
         r.top + r.height <= screen.y + 0.5f;
}

// The shown screen of the menu: the opened object, live, on the screen.
void expectShown(app::WindowClient& client, engine::SceneObject& screenObject, const char* what) {
  // A failed ASSERT leaves only this helper; the calling test goes on after it.
  ASSERT_TRUE(screenObject.activeInTree()) << what << " did not open";
  auto* face = screenObject.component<engine::Widget>();
  ASSERT_NE(face, nullptr) << what;
  EXPECT_TRUE(onScreen(placeOf(client, *face), client.world().system<engine::Input>().screenSize)) << what;
}

}  // namespace

namespace {
// Offline, the version check fails and its window waits for OK, over everything.
void closeTheVersionGate(app::WindowClient& client) {
  engine::SceneObject* gate = nullptr;
  for (int i = 0; i < 600; ++i) {
    gate = client.world().find("Version Gate");
    // Ends the wait when the window is gone or when its control can be clicked. If neither
    // happens, the loop gives up after 600 frames.
    if (!gate || gate->transform().find("Continue")->sceneObject().activeInTree()) break;
    client.frame(kFrame, false);
  }
  if (!gate) return;
  auto* ok = gate->transform().find("Continue")->sceneObject().component<engine::Button>();
  clickAt(client, placeOf(client, *ok).centre());
  // Looked up again by name, because the click is meant to remove the object that gate points to.
  EXPECT_EQ(client.world().find("Version Gate"), nullptr) << "OK closes the version window";
}
}  // namespace

namespace {
// Pointers to members let the table name the fields of MenuLinks without an instance. The test
// applies them to the links it found, so each reference is read only when its step is reached.
struct ScreenCase {
  const char* what;
  engine::Ref<engine::Button> content::MenuLinks::*open;
  engine::Ref<engine::SceneObject> content::MenuLinks::*shown;
  engine::Ref<engine::Button> content::MenuLinks::*close;
};
}  // namespace

TEST(WindowMenu, EachButtonOfTheMenuBarOpensItsScreenAndItsCloseControlClosesIt) {
  OPEN_OR_SKIP(client, 1280, 720, false);
  play(*client, 0.5);
  closeTheVersionGate(*client);
  auto* links = client->world().findFirst<content::MenuLinks>();
  ASSERT_NE(links, nullptr);
  const ScreenCase cases[] = {
      {"the garage", &content::MenuLinks::garage, &content::MenuLinks::garagePanel, &content::MenuLinks::closeGarage},
      {"the priorities", &content::MenuLinks::priorities, &content::MenuLinks::prioritiesPanel,
       &content::MenuLinks::closePriorities},
  };
  for (const ScreenCase& c : cases) {
    // The member pointer picks the reference out of links, and the outer star gives the button
    // behind it.
    clickAt(*client, placeOf(*client, *(links->*c.open)).centre());
    play(*client, 0.2);
    engine::SceneObject& shown = *(links->*c.shown);
    expectShown(*client, shown, c.what);
    picture(*client, std::string("menu-") + c.what);
    clickAt(*client, placeOf(*client, *(links->*c.close)).centre());
    play(*client, 0.1);
    // These panels are only switched off when closed, so the reference taken after opening can
    // still be asked.
    EXPECT_FALSE(shown.activeInTree()) << c.what << " did not close";
  }
}


TEST(WindowMenu, TheSettingsTakeClicksOnTheirToggleAndTheirDoneControlClosesThem) {
  OPEN_OR_SKIP(client, 1280, 720, false);
  play(*client, 0.5);
  closeTheVersionGate(*client);
  auto* links = client->world().findFirst<content::MenuLinks>();
  ASSERT_NE(links, nullptr);
  clickAt(*client, placeOf(*client, *links->settings).centre());
  play(*client, 0.2);
  // Looked up only after the click, since this panel is found by name and is expected to be gone
  // again once closed.
  engine::SceneObject* panel = client->world().find("Settings Panel");
  ASSERT_NE(panel, nullptr) << "the settings did not open";
  expectShown(*client, *panel, "the settings");
  auto* music = panel->transform().find("Music")->sceneObject().component<engine::Toggle>();
  ASSERT_NE(music, nullptr);
  bool before = music->isOn();
  engine::ScreenRect box = placeOf(*client, *music);
  // Half the height is used in both directions, to hit a square at the left end: a toggle at (100,
  // 50) that is 40 high is clicked at (120, 70).
  clickAt(*client, {box.left + box.height / 2, box.top + box.height / 2});  // on its box
  EXPECT_NE(music->isOn(), before);
  picture(*client, "menu-settings");
  clickAt(*client, placeOf(*client, *panel->transform().find("Close")->sceneObject().component<engine::Button>()).centre());
  play(*client, 0.1);
  EXPECT_EQ(client->world().find("Settings Panel"), nullptr) << "the settings did not close";
}

TEST(WindowMenu, InTheGarageTheCardsAndTheBackControlLieOverTheTurningArea) {
  OPEN_OR_SKIP(client, 1280, 720, false);
  play(*client, 0.5);
  auto* links = client->world().findFirst<content::MenuLinks>();
  ASSERT_NE(links, nullptr);
  // Pressed directly and not with the mouse, so opening the garage does not depend on what lies
  // over the button.
  links->garage->click();
  play(*client, 0.1);
  engine::World& world = client->world();
  engine::Transform* legs = links->garagePanel->transform().find("Cards/Card List/Card Rows/LEGS");
  ASSERT_NE(legs, nullptr) << "the top row of cards";
  ASSERT_NE(links->garagePanel->transform().find("Turn Area"), nullptr);
  int viewsChecked = 0;
  for (auto* view : legs->sceneObject().componentsInTree<engine::Button>()) {
    // Only the live "Preview" buttons are asked about; a card's other buttons and those not live
    // are passed over.
    if (view->sceneObject().name() != "Preview" || !view->isLive()) continue;
    EXPECT_EQ(engine::PointerRouter::widgetAt(world, placeOf(*client, *view).centre()), view)
        << "a card's VIEW control in the top row takes its click";
    ++viewsChecked;
  }
  // If the loop skipped each button, its check would never have run and the test would prove
  // nothing.
  EXPECT_GT(viewsChecked, 0);
  auto* back = links->garagePanel->transform().find("Close Preview")->sceneObject().component<engine::Button>();
  back->sceneObject().setActive(true);  // as viewing a part shows it
  EXPECT_EQ(engine::PointerRouter::widgetAt(world, placeOf(*client, *back).centre()), back);
}
