#include "window_fixture.h"

#include "content/arena.h"
#include "frontend/ui_joystick.h"
#include "render/lighting.h"

using namespace window_test;

namespace {
// The floor as the screen shows it: lit from the sun, seen from above.
Colour floorOnScreen() {
  glm::vec3 c = render::lighting::toDisplay(render::lighting::shade(glm::vec3(content::kFloorColour), {0, 1, 0}));
  return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f), static_cast<int>(c.b * 255 + 0.5f)};
}
constexpr int kFloorTolerance = 4;
constexpr Colour kButtonOrange{236, 128, 36};
constexpr int kButtonTolerance = 16;

bool isFloor(Colour c) { return near(c, floorOnScreen(), kFloorTolerance); }
bool isOrange(Colour c) { return near(c, kButtonOrange, kButtonTolerance); }
bool isTextWhite(Colour c) { return c.r > 225 && c.g > 225 && c.b > 225; }

int distinctColours(const Picture& p) {
  std::vector<uint32_t> seen;
  for (int y = 0; y < p.height; y += 3)
    for (int x = 0; x < p.width; x += 3) {
      Colour c = p.at(x, y);
      uint32_t packed = static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b);
      if (std::find(seen.begin(), seen.end(), packed) == seen.end()) seen.push_back(packed);
      if (seen.size() > 64) return 64;
    }
  return static_cast<int>(seen.size());
}

engine::ScreenRect centralPart(engine::ScreenRect r) {
  return {r.left + r.width / 4, r.top + r.height / 4, r.width / 2, r.height / 2};
}

// A match at 10 s with the local machine built from these five parts.
Picture matchAtTenSeconds(app::WindowClient& client, const char* partIndex) {
  for (garage::Part part : garage::kParts) client.world().prefs().setString(garage::activePartKey(part), partIndex);
  EXPECT_TRUE(enterMatchAndStand(client));
  play(client, 10 - client.world().time().timeExact());
  return picture(client, std::string("match-parts-") + partIndex);
}
}  // namespace

TEST(WindowPictures, TheMenuShowsItsTitleAndPlayWhereTheLayoutPutsThem) {
  OPEN_OR_SKIP(client, 1280, 720, false);
  play(*client, 0.5);
  Picture menu = picture(*client, "menu");
  ASSERT_EQ(menu.width, 1280);
  EXPECT_GT(distinctColours(menu), 8) << "a blank picture has one colour";
  EXPECT_GT(menu.shareIn(centralPart(laidOut(*client, "Play")), isOrange), 0.5);
  EXPECT_GT(menu.shareIn(laidOut(*client, "Title"), isTextWhite), 0.05);
  // The lower left corner holds no control.
  EXPECT_EQ(menu.share(0, menu.height - 200, 300, 200, isOrange), 0.0) << "nothing orange away from the buttons";
}

TEST(WindowPictures, AMatchAtTenSecondsShowsTheFloorBelowAndTheControlsWhereTheLayoutPutsThem) {
  OPEN_OR_SKIP(client, 1280, 720, true);
  Picture match = matchAtTenSeconds(*client, "0");
  EXPECT_GT(distinctColours(match), 16);
  EXPECT_GT(match.share(0, match.height / 2, match.width, match.height, isFloor), 0.2) << "the arena floor";
  EXPECT_LT(match.share(0, 0, match.width, match.height / 4, isFloor), 0.05) << "no floor in the sky";
  EXPECT_GT(match.shareIn(centralPart(laidOut(*client, "Fire")), isOrange), 0.5);
  EXPECT_GT(match.shareIn(laidOut(*client, "Level Display"), isTextWhite), 0.03);
  // The stick's panel darkens what lies under it.
  engine::ScreenRect stick = centralPart(laidOut(*client, "Move Joystick"));
  EXPECT_GT(match.shareIn(stick, [](Colour c) { return c.r + c.g + c.b < 3 * 90; }), 0.9);
  EXPECT_EQ(match.shareIn(stick, isFloor), 0.0);
}

TEST(WindowPictures, TwoPartChoicesOfTheLocalMachineLookDifferent) {
  Picture starter, other;
  {
    OPEN_OR_SKIP(client, 1280, 720, true);
    starter = matchAtTenSeconds(*client, "0");
  }
  {
    OPEN_OR_SKIP(client, 1280, 720, true);
    other = matchAtTenSeconds(*client, "4");
  }
  ASSERT_EQ(starter.rgba.size(), other.rgba.size());
  // The machine stands in the middle of the picture, in front of the camera.
  int differing = 0;
  for (int y = starter.height / 4; y < starter.height * 3 / 4; ++y)
    for (int x = starter.width / 3; x < starter.width * 2 / 3; ++x)
      if (!near(starter.at(x, y), other.at(x, y), 24)) ++differing;
  EXPECT_GT(differing, 2000);
}

TEST(WindowInput, AClickOnPlayStartsAMatchAndAClickBesideItDoesNot) {
  OPEN_OR_SKIP(client, 1280, 720, false);
  play(*client, 0.2);
  engine::ScreenRect playRect = laidOut(*client, "Play");
  clickAt(*client, {playRect.left - 40, playRect.top + playRect.height / 2});
  play(*client, 1);
  EXPECT_EQ(client->world().activeSceneIndex(), content::kMenuScene);
  EXPECT_EQ(client->world().find("Tutorial"), nullptr);
  // A new player sees the tutorial first and goes on past it.
  clickAt(*client, playRect.centre());
  ASSERT_NE(client->world().find("Tutorial"), nullptr);
  play(*client, 0.1);
  auto* howTo = client->world().find("How To Play")->component<engine::Text>();
  EXPECT_NE(howTo->text.find("WASD"), std::string::npos) << "a window's player uses keys and mouse: " << howTo->text;
  EXPECT_GT(picture(*client, "menu-tutorial").shareIn(laidOut(*client, "How To Play"), isTextWhite), 0.02);
  clickAt(*client, laidOut(*client, "Continue").centre());
  for (int i = 0; i < 300 && client->world().activeSceneIndex() != content::kMatchScene; ++i)
    client->frame(kFrame, false);
  EXPECT_EQ(client->world().activeSceneIndex(), content::kMatchScene);
}

TEST(WindowInput, AHeldKeyWalksTheLocalUnitAndLettingGoStopsTheStick) {
  OPEN_OR_SKIP(client, 1280, 720, true);
  ASSERT_TRUE(enterMatchAndStand(*client));
  play(*client, 0.5);  // settle on the ground
  glm::vec3 before = localUnit(*client)->transform().position();
  key(*client, SDL_SCANCODE_W, true);
  play(*client, 1);
  glm::vec3 after = localUnit(*client)->transform().position();
  auto* stick = client->world().findFirst<frontend::UIJoystick>();
  ASSERT_NE(stick, nullptr);
  EXPECT_TRUE(stick->isDragging);
  EXPECT_GT(glm::length(glm::vec2(after.x - before.x, after.z - before.z)), 1.0f);
  key(*client, SDL_SCANCODE_W, false);
  play(*client, 0.1);
  EXPECT_FALSE(stick->isDragging);
}

TEST(WindowInput, TwoFingersHoldTheStickAndTheFireControlAtOnce) {
  OPEN_OR_SKIP(client, 1280, 720, true);
  ASSERT_TRUE(enterMatchAndStand(*client));
  auto* stick = client->world().findFirst<frontend::UIJoystick>();
  auto* fire = client->world().find("Fire")->component<engine::Widget>();
  glm::vec2 stickAt = laidOut(*client, "Move Joystick").centre() + glm::vec2(0, -40);  // up the screen
  finger(*client, SDL_FINGERDOWN, 11, laidOut(*client, "Move Joystick").centre());
  finger(*client, SDL_FINGERMOTION, 11, stickAt);  // the knob follows the finger's movement
  finger(*client, SDL_FINGERDOWN, 12, laidOut(*client, "Fire").centre());
  client->frame(kFrame, false);
  EXPECT_TRUE(stick->isDragging);
  EXPECT_GT(stick->position.y, 0.5f) << "a finger above the centre walks forward";
  EXPECT_TRUE(fire->held());
  finger(*client, SDL_FINGERUP, 12, laidOut(*client, "Fire").centre());
  client->frame(kFrame, false);
  EXPECT_FALSE(fire->held());
  EXPECT_TRUE(stick->isDragging) << "the other finger still holds the stick";
  finger(*client, SDL_FINGERUP, 11, stickAt);
  client->frame(kFrame, false);
  EXPECT_FALSE(stick->isDragging);
}

TEST(WindowInput, EscapeInAMatchOpensTheExitWindowAndLeavingReturnsToTheMenu) {
  OPEN_OR_SKIP(client, 1280, 720, true);
  ASSERT_TRUE(enterMatchAndStand(*client));
  EXPECT_EQ(client->world().find("Exit Window"), nullptr);
  key(*client, SDL_SCANCODE_ESCAPE, true);
  play(*client, 0.1);
  key(*client, SDL_SCANCODE_ESCAPE, false);
  play(*client, 0.1);
  ASSERT_NE(client->world().find("Exit Window"), nullptr) << "Escape opened the exit window";
  Picture window = picture(*client, "match-exit-window");
  EXPECT_GT(window.shareIn(centralPart(laidOut(*client, "Leave")), isOrange), 0.5);
  EXPECT_GT(window.shareIn(centralPart(laidOut(*client, "Stay")), isOrange), 0.5);
  clickAt(*client, laidOut(*client, "Leave").centre());
  for (int i = 0; i < 120 && client->world().activeSceneIndex() != content::kMenuScene; ++i)
    client->frame(kFrame, false);
  ASSERT_EQ(client->world().activeSceneIndex(), content::kMenuScene);
  play(*client, 0.2);
  EXPECT_EQ(client->world().find("Connection Error"), nullptr) << "a planned leave is no connection failure";
}

TEST(WindowInput, F11TogglesFullScreenAndTheLayoutFollowsTheNewSize) {
  OPEN_OR_SKIP(client, 960, 540, false);
  play(*client, 0.1);
  key(*client, SDL_SCANCODE_F11, true);
  key(*client, SDL_SCANCODE_F11, false);
  play(*client, 0.2);
  EXPECT_TRUE(client->window().fullscreen());
  play(*client, 0.1);
  EXPECT_EQ(client->world().system<engine::Input>().screenSize, client->window().drawableSize());
  key(*client, SDL_SCANCODE_F11, true);
  key(*client, SDL_SCANCODE_F11, false);
  play(*client, 0.2);
  EXPECT_FALSE(client->window().fullscreen());
}

class WindowLayout : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(WindowLayout, EveryWidgetOfTheMenuAndTheMatchThatAPlayerSeesOrTouchesIsOnTheScreen) {
  glm::ivec2 size{GetParam().first, GetParam().second};
  // The autopilot waits until the menu has been looked at.
  OPEN_OR_SKIP(client, size.x, size.y, false);
  play(*client, 0.1);
  auto onScreen = [&](const char* scene, std::vector<std::string> mustSee) {
    engine::World& world = client->world();
    glm::vec2 screen = world.system<engine::Input>().screenSize;
    EXPECT_EQ(screen, glm::vec2(size)) << "the layout uses the window's pixels";
    world.forEachComponent<engine::Widget>([&](const engine::Widget& w) {
      std::erase(mustSee, w.sceneObject().name());
      // Only what a player can see or touch; an unseen holder of a value may roam.
      if (w.inWorld || (w.tint.a == 0 && !w.receivesPointer)) return;
      // What a scroll panel hides is neither seen nor touched.
      std::optional<engine::ScreenRect> shown = engine::visibleRectOf(w, screen);
      if (!shown) return;
      engine::ScreenRect r = *shown;
      EXPECT_TRUE(r.left >= -0.5f && r.top >= -0.5f && r.left + r.width <= screen.x + 0.5f &&
                  r.top + r.height <= screen.y + 0.5f)
          << scene << ": " << w.sceneObject().name() << " at " << r.left << "," << r.top << " size " << r.width
          << "x" << r.height;
    }, true);
    // Hidden screens count too: a player opens them.
    EXPECT_TRUE(mustSee.empty()) << scene << ": " << (mustSee.empty() ? "" : mustSee.front()) << " was not looked at";
  };
  onScreen("menu", {"Play", "Card List", "Upgrade List", "Settings Panel", "Tutorial"});
  client->session().pilot(0)->setEnabled(true);
  ASSERT_TRUE(enterMatchAndStand(*client));
  play(*client, 0.5);
  onScreen("match", {"Fire", "Move Joystick", "Level Display", "Local Health"});
  Picture match = picture(*client, "match-" + std::to_string(size.x) + "x" + std::to_string(size.y));
  ASSERT_EQ(match.width, size.x);
  ASSERT_EQ(match.height, size.y);
  EXPECT_GT(match.shareIn(centralPart(laidOut(*client, "Fire")), isOrange), 0.5);
}

INSTANTIATE_TEST_SUITE_P(LandscapeAndPortrait, WindowLayout,
                         ::testing::Values(std::pair(960, 540), std::pair(1080, 1920)),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });
