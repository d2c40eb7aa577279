// The menu's screens in the window: each button of the menu bar opens its
// screen where a player sees all of it, and its close control, clicked,
// closes it again.
#include "window_fixture.h"

#include "content/menu_scene.h"
#include "engine/pointer_router.h"
#include "services/fake_program.h"
#include "services/platform_services.h"
#include "services/recording_services.h"

using namespace window_test;

namespace {
// Drives the menu in a window and checks what a player would see and reach. Each test opens its
// own client and lets it run for half a second. In most tests it then closes the version window,
// which would otherwise lie over the buttons. A widget's layout is turned into pixels here,
// clickAt sends a press and a release there over two frames, and the test then reads the scene,
// the preferences, the opened links or the drawn pixels. Two tests call click() on the garage
// button instead, as they are about what the garage shows and not about reaching it.
engine::ScreenRect placeOf(app::WindowClient& client, const engine::Widget& w) {
  return engine::screenRectOf(w, client.world().system<engine::Input>().screenSize);
}

// Half a pixel of slack on each side absorbs rounding in the layout: on a screen 1280 wide, a
// right edge at 1280.4 passes and one at 1280.6 does not.
bool onScreen(const engine::ScreenRect& r, glm::vec2 screen) {
  return r.left >= -0.5f && r.top >= -0.5f && r.left + r.width <= screen.x + 0.5f &&
         r.top + r.height <= screen.y + 0.5f;
}

// The shown screen of the menu: the opened object, live, on the screen.
void expectShown(app::WindowClient& client, engine::SceneObject& screenObject, const char* what) {
  // A failed ASSERT leaves only this helper, not the test that called it, so the caller's later
  // steps still run.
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
  // Waits at most 600 frames, ten seconds of game time. The window is looked up afresh each frame,
  // and the wait ends when it is gone or when its OK control shows.
  for (int i = 0; i < 600; ++i) {
    gate = client.world().find("Version Gate");
    if (!gate || gate->transform().find("Continue")->sceneObject().activeInTree()) break;
    client.frame(kFrame, false);
  }
  if (!gate) return;
  auto* ok = gate->transform().find("Continue")->sceneObject().component<engine::Button>();
  // clickAt steps a frame for the press and one for the release, so the click has been handled by
  // the time the next line looks.
  clickAt(client, placeOf(client, *ok).centre());
  EXPECT_EQ(client.world().find("Version Gate"), nullptr) << "OK closes the version window";
}
}  // namespace

namespace {
// One row of the table below. The members are pointers to fields of MenuLinks, so one loop can
// take the button, panel and close control of any screen from the same links object.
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
  // The cases share one client, so the second screen is opened from the state in which closing the
  // first left the menu.
  for (const ScreenCase& c : cases) {
    clickAt(*client, placeOf(*client, *(links->*c.open)).centre());
    // Twelve frames, of which play draws only the last; that is the frame the picture below is
    // read from.
    play(*client, 0.2);
    // The reference is held across the close, because this panel is expected to be hidden, not
    // removed: its activity is asked again afterwards.
    engine::SceneObject& shown = *(links->*c.shown);
    expectShown(*client, shown, c.what);
    picture(*client, std::string("menu-") + c.what);
    clickAt(*client, placeOf(*client, *(links->*c.close)).centre());
    play(*client, 0.1);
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
  // The settings are found by name in the world, not through a link as the garage is, and closing
  // them is checked by the name no longer being found.
  engine::SceneObject* panel = client->world().find("Settings Panel");
  ASSERT_NE(panel, nullptr) << "the settings did not open";
  expectShown(*client, *panel, "the settings");
  auto* music = panel->transform().find("Music")->sceneObject().component<engine::Toggle>();
  ASSERT_NE(music, nullptr);
  bool before = music->isOn();
  engine::ScreenRect box = placeOf(*client, *music);
  // Half the height in from the left and from the top is the middle of a square box at the left
  // end: with left 100, top 50 and height 40, the click lands at 120, 70.
  clickAt(*client, {box.left + box.height / 2, box.top + box.height / 2});  // on its box
  // Compared with the state read before the click, so the test holds whether music starts on or
  // off.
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
  links->garage->click();
  play(*client, 0.1);
  engine::World& world = client->world();
  engine::Transform* legs = links->garagePanel->transform().find("Cards/Card List/Card Rows/LEGS");
  ASSERT_NE(legs, nullptr) << "the top row of cards";
  // The turning area must exist, or the checks below would pass with nothing there to compete for
  // the clicks.
  ASSERT_NE(links->garagePanel->transform().find("Turn Area"), nullptr);
  int viewsChecked = 0;
  for (auto* view : legs->sceneObject().componentsInTree<engine::Button>()) {
    if (view->sceneObject().name() != "Preview" || !view->isLive()) continue;
    // Asks the router which widget a pointer at this pixel would reach. Anything lying over the
    // control would come back in its place and fail the comparison.
    EXPECT_EQ(engine::PointerRouter::widgetAt(world, placeOf(*client, *view).centre()), view)
        << "a card's VIEW control in the top row takes its click";
    ++viewsChecked;
  }
  // Without this count, a row with no live control named Preview would skip the whole loop and
  // still pass.
  EXPECT_GT(viewsChecked, 0);
  auto* back = links->garagePanel->transform().find("Close Preview")->sceneObject().component<engine::Button>();
  back->sceneObject().setActive(true);  // as viewing a part shows it
  EXPECT_EQ(engine::PointerRouter::widgetAt(world, placeOf(*client, *back).centre()), back);
}

namespace {
// Opens a client without autopilot, as openClient does, but lets the test choose whether links
// really leave the program. On failure it returns null and the reason is in why.
std::unique_ptr<app::WindowClient> openLinkingClient(bool openLinks, std::string& why) {
  // The last argument, 0, keeps a value already set in the environment.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  app::WindowClientOptions o;
  o.window.width = 1280;
  o.window.height = 720;
  o.window.vsync = false;
  o.openLinks = openLinks;
  return app::WindowClient::open(std::move(o), why);
}

// RATE US, then the first social link: its network's application address
// is no web page, so the web page opens a second later.
void clickRateAndFacebook(app::WindowClient& client) {
  play(client, 0.5);
  closeTheVersionGate(client);
  clickAt(client, placeOf(client, *client.world().findFirst<content::MenuLinks>()->rate).centre());
  clickAt(client, laidOut(client, "Facebook").centre());
  // 72 frames, enough to pass the one second wait before the web page follows.
  play(client, 1.2);
}
}  // namespace

// A player's window hands the pages to the desktop's opener; a test's window
// by default only records them.
TEST(WindowMenu, RateUsAndASocialLinkOpenTheirPagesWithTheDesktopsOpener) {
  test_support::ScratchFolder dir;
  test_support::FakeProgram opener(dir, "xdg-open");
  // A copy is kept because the setenv below may invalidate what getenv returned. An unset PATH
  // becomes an empty string, since a std::string cannot be made from null.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", opener.searchPath().c_str(), 1);
  std::string why;
  auto client = openLinkingClient(true, why);
  // Put back before the skip below, so that a skipped test does not leave the changed PATH to
  // later ones. The clicks also come after this, so the fake opener has to be found while the
  // client opens.
  setenv("PATH", path.c_str(), 1);
  if (!client) GTEST_SKIP() << "no window could be opened: " << why;
  clickRateAndFacebook(*client);
  // Two runs with one address each. The application address that the recording test below sees in
  // between is not handed to the opener.
  EXPECT_EQ(opener.runs(2), (std::vector<std::vector<std::string>>{{"https://store.torvane.example/app/com.torvane.clash"},
                                                                    {"https://www.facebook.com/torvaneclash"}}));
}

TEST(WindowMenu, ATestsWindowOnlyRecordsTheLinks) {
  std::string why;
  auto client = openLinkingClient(false, why);
  if (!client) GTEST_SKIP() << "no window could be opened: " << why;
  clickRateAndFacebook(*client);
  // The cast gives access to the recorded list and also proves which opener is in use: with any
  // other kind it yields null.
  auto* recorder = dynamic_cast<services::RecordingUrlOpener*>(
      &client->world().system<services::PlatformServices>().urls());
  ASSERT_NE(recorder, nullptr);
  // The recorder keeps the addresses in the order they were asked for, including the application
  // address that is tried before the web page.
  EXPECT_EQ(recorder->opened, (std::vector<std::string>{"https://store.torvane.example/app/com.torvane.clash",
                                                        "fb://page/torvaneclash", "https://www.facebook.com/torvaneclash"}));
}

// A card takes a click anywhere outside its controls and equips its part as
// its select box would; a part still locked shows a locked card in its place.
TEST(WindowMenu, AClickOnAnUnlockedCardEquipsItsPartAndLockedPartsShowLockedCards) {
  OPEN_OR_SKIP(client, 1280, 720, false);
  play(*client, 0.5);
  closeTheVersionGate(*client);
  // Written before the garage opens, so that its cards come up with this part already unlocked.
  client->world().prefs().setInt("Trekker", 0);  // leg 1, unlocked with experience
  auto* links = client->world().findFirst<content::MenuLinks>();
  clickAt(*client, placeOf(*client, *links->garage).centre());
  play(*client, 0.2);
  engine::World& world = client->world();
  engine::SceneObject* trekker = world.find("Card Trekker");
  ASSERT_NE(trekker, nullptr) << "an unlocked part's card shows";
  EXPECT_EQ(world.find("Locked Trekker"), nullptr);
  engine::SceneObject* dash = world.find("Locked Dash");
  ASSERT_NE(dash, nullptr) << "a locked part shows a locked card";
  EXPECT_EQ(world.find("Card Dash"), nullptr);
  // The starting choice is pinned to leg 0, so that the 1 read after the click can only come from
  // the click.
  EXPECT_EQ(world.prefs().getString("ADD_activeLeg"), "0");
  // On the part's picture, away from the select box and VIEW.
  clickAt(*client,
          placeOf(*client, *trekker->transform().find("Face/Frame")->sceneObject().component<engine::Widget>()).centre());
  EXPECT_EQ(world.prefs().getString("ADD_activeLeg"), "1") << "the click equipped the part";
  EXPECT_TRUE(trekker->transform().find("Selected")->sceneObject().activeInTree()) << "marked as equipped";
  // A locked card takes no click: the choice stays.
  clickAt(*client, placeOf(*client, *dash->component<engine::Widget>()).centre());
  EXPECT_EQ(world.prefs().getString("ADD_activeLeg"), "1");
}

// Each shown card shows its part, drawn once when the garage first shows
// and kept: opening the garage again draws nothing new.
TEST(WindowMenu, EachShownPartCardShowsAPictureOfItsPartDrawnOnce) {
  OPEN_OR_SKIP(client, 1280, 720, false);
  play(*client, 0.5);
  closeTheVersionGate(*client);
  auto* links = client->world().findFirst<content::MenuLinks>();
  links->garage->click();
  play(*client, 0.1);
  // play drew only the last of its six frames; this draws one more, and the picture is read from
  // it.
  client->frame(kFrame, true);
  Picture garage = picture(*client, "garage-part-pictures");
  // The order matters further down, where entry 0, a leg, is compared with entry 3, a weapon.
  const char* starters[] = {"Runner", "Windsor", "Copter", "Flash", "Lunch Box"};
  std::vector<std::vector<Colour>> pictures;
  for (const char* part : starters) {
    engine::SceneObject* card = client->world().find(std::string("Card ") + part);
    ASSERT_NE(card, nullptr) << part;
    // Only the card's picture frame is judged. A pixel counts as lit when its channels add up to
    // more than 240, and more than 8 percent of the frame must be lit.
    engine::ScreenRect frame =
        placeOf(*client, *card->transform().find("Face/Frame")->sceneObject().component<engine::Widget>());
    // The card's own panel is a dark grey-blue; the part's pieces are lit and coloured.
    EXPECT_GT(garage.shareIn(frame, [](Colour c) { return c.r + c.g + c.b > 3 * 80; }), 0.08) << part << " shows no part";
    // Every fourth pixel each way is enough to compare cards: a frame of 80 by 40 gives 20 times
    // 10, or 200 samples.
    std::vector<Colour> pixels;
    for (int y = 0; y < static_cast<int>(frame.height); y += 4)
      for (int x = 0; x < static_cast<int>(frame.width); x += 4)
        pixels.push_back(garage.at(static_cast<int>(frame.left) + x, static_cast<int>(frame.top) + y));
    pictures.push_back(pixels);
  }
  auto differ = [](const std::vector<Colour>& a, const std::vector<Colour>& b) {
    int n = 0;
    // Counts the samples where some channel is more than 24 apart: 100, 100, 100 against 130, 100,
    // 100 counts as one. Frames of different size are compared up to the shorter list.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += near(a[i], b[i], 24) ? 0 : 1;
    return n;
  };
  EXPECT_GT(differ(pictures[0], pictures[3]), 20) << "a leg and a weapon look alike";
  EXPECT_EQ(client->renderer().pictures().drawn(), 5) << "one picture for each shown part";
  links->closeGarage->click();
  play(*client, 0.1);
  links->garage->click();
  // All three frames are drawn, unlike in play, so a garage that drew its pictures again would
  // have the chance to raise the count.
  for (int i = 0; i < 3; ++i) client->frame(kFrame, true);
  EXPECT_EQ(client->renderer().pictures().drawn(), 5) << "the pictures are kept, not drawn again";
}
