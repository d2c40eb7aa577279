/*
 * Drives a windowed client through the menu and a match, then judges it by its pictures and by the
 * state of its world. The picture checks ask the layout where a control lies and measure what
 * share of that rectangle passes a colour test, so they don't depend on exact pixels. The input
 * checks send clicks, keys or fingers, run frames, and then read scenes, widgets or positions.
 * Each test opens its own client, so no state passes from one to another.
 */
#include "window_fixture.h"

#include "content/arena.h"
#include "frontend/ui_joystick.h"
#include "render/lighting.h"
#include "render/name_tags.h"
#include "render/view.h"

using namespace window_test;

namespace {
// The floor as the screen shows it: lit from the sun, seen from above.
Colour floorOnScreen() {
  // The expected colour comes from the renderer's own lighting functions, so a change to the light
  // moves this expectation with it. The normal {0, 1, 0} is that of a flat surface facing up.
  glm::vec3 c = render::lighting::toDisplay(render::lighting::shade(glm::vec3(content::kFloorColour), {0, 1, 0}));
  // Adding 0.5 before the cast rounds to the nearest step instead of down: 0.5 gives 127.5, then
  // 128.
  return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f), static_cast<int>(c.b * 255 + 0.5f)};
}
constexpr int kFloorTolerance = 4;
constexpr Colour kButtonOrange{236, 128, 36};
constexpr int kButtonTolerance = 16;

bool isFloor(Colour c) { return near(c, floorOnScreen(), kFloorTolerance); }
bool isOrange(Colour c) { return near(c, kButtonOrange, kButtonTolerance); }
bool isTextWhite(Colour c) { return c.r > 225 && c.g > 225 && c.b > 225; }

// Samples every third pixel both ways and stops once a 65th colour turns up, so the result is at
// most 64. That cap also keeps the linear search through the list short.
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

// Halves both sides around the same centre, which keeps borders and rounded edges out of a colour
// check. A rectangle at (100, 50) of 200 by 80 becomes (150, 70) of 100 by 40.
engine::ScreenRect centralPart(engine::ScreenRect r) {
  return {r.left + r.width / 4, r.top + r.height / 4, r.width / 2, r.height / 2};
}

// A match at 10 s with the local machine built from these five parts.
Picture matchAtTenSeconds(app::WindowClient& client, const char* partIndex) {
  // The choice is written before the match is entered, because the machine is built from these
  // preferences.
  for (garage::Part part : garage::kParts) client.world().prefs().setString(garage::activePartKey(part), partIndex);
  // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a value.
  // After a failure here the picture is still taken.
  EXPECT_TRUE(enterMatchAndStand(client));
  // Plays only what is left: if entering took 3 s, 7 s more. Pictures of different parts are thus
  // taken at the same world time.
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
  // Half is enough, because the button's caption covers some of the orange.
  EXPECT_GT(menu.shareIn(centralPart(laidOut(*client, "Play")), isOrange), 0.5);
  EXPECT_GT(menu.shareIn(laidOut(*client, "Title"), isTextWhite), 0.05);
  // The lower left corner holds no control.
  EXPECT_EQ(menu.share(0, menu.height - 200, 300, 200, isOrange), 0.0) << "nothing orange away from the buttons";
}

TEST(WindowPictures, AMatchAtTenSecondsShowsTheFloorBelowAndTheControlsWhereTheLayoutPutsThem) {
  OPEN_OR_SKIP(client, 1280, 720, true);
  Picture match = matchAtTenSeconds(*client, "0");
  EXPECT_GT(distinctColours(match), 16);
  // Rows count downwards from the top, so this is the lower half of the picture.
  EXPECT_GT(match.share(0, match.height / 2, match.width, match.height, isFloor), 0.2) << "the arena floor";
  EXPECT_LT(match.share(0, 0, match.width, match.height / 4, isFloor), 0.05) << "no floor in the sky";
  EXPECT_GT(match.shareIn(centralPart(laidOut(*client, "Fire")), isOrange), 0.5);
  EXPECT_GT(match.shareIn(laidOut(*client, "Level Display"), isTextWhite), 0.03);
  // The stick's panel darkens what lies under it, and at rest it shows its
  // knob in the middle, where a finger goes.
  engine::ScreenRect whole = laidOut(*client, "Move Joystick");
  engine::ScreenRect stick = centralPart(whole);
  EXPECT_EQ(match.shareIn(stick, isFloor), 0.0);
  // A patch close to the left edge, from 80% to 90% of the way down, well away from the knob.
  engine::ScreenRect corner{whole.left + 4, whole.top + whole.height * 0.8f, whole.width * 0.1f, whole.height * 0.1f};
  // The three channels are summed, so the limit of 270 means an average below 90 per channel.
  EXPECT_GT(match.shareIn(corner, [](Colour c) { return c.r + c.g + c.b < 3 * 90; }), 0.9) << "the panel";
  engine::ScreenRect knob{whole.left + whole.width * 0.45f, whole.top + whole.height * 0.45f, whole.width * 0.1f,
                          whole.height * 0.1f};
  EXPECT_GT(match.shareIn(knob, [](Colour c) { return c.r + c.g + c.b > 3 * 180; }), 0.9) << "the knob at rest";
  // The ranking board's toggle: its box on the left, the board's sign (white lines) beside it.
  engine::ScreenRect toggle = laidOut(*client, "Ranking Toggle");
  // The box is as wide as the toggle is high, so the sign starts one height in: a toggle of 160 by
  // 40 leaves 120 for it.
  engine::ScreenRect sign{toggle.left + toggle.height, toggle.top, toggle.width - toggle.height, toggle.height};
  EXPECT_GT(match.shareIn(sign, isTextWhite), 0.1) << "the toggle shows what it toggles";
}

TEST(WindowPictures, TwoPartChoicesOfTheLocalMachineLookDifferent) {
  Picture starter, other;
  {
    // The braces give each block a client of its own, while the pictures declared outside remain
    // for the comparison.
    OPEN_OR_SKIP(client, 1280, 720, true);
    starter = matchAtTenSeconds(*client, "0");
  }
  {
    OPEN_OR_SKIP(client, 1280, 720, true);
    other = matchAtTenSeconds(*client, "4");
  }
  // The loops below read both pictures with the first one's bounds, so a difference in size must
  // end the test here.
  ASSERT_EQ(starter.rgba.size(), other.rgba.size());
  // The machine stands in the middle of the picture, in front of the camera.
  int differing = 0;
  for (int y = starter.height / 4; y < starter.height * 3 / 4; ++y)
    for (int x = starter.width / 3; x < starter.width * 2 / 3; ++x)
      if (!near(starter.at(x, y), other.at(x, y), 24)) ++differing;
  // At 1280 by 720 the region has 427 by 360 pixels, so 2000 is a little over 1% of it.
  EXPECT_GT(differing, 2000);
}

TEST(WindowInput, AClickOnPlayStartsAMatchAndAClickBesideItDoesNot) {
  OPEN_OR_SKIP(client, 1280, 720, false);
  play(*client, 0.2);
  engine::ScreenRect playRect = laidOut(*client, "Play");
  // 40 pixels left of the button, at its mid height.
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
  // Waits by frames and leaves as soon as the match scene is active. The check after the loop
  // tells arrival from running out of frames.
  for (int i = 0; i < 300 && client->world().activeSceneIndex() != content::kMatchScene; ++i)
    client->frame(kFrame, false);
  EXPECT_EQ(client->world().activeSceneIndex(), content::kMatchScene);
}

TEST(WindowInput, AHeldKeyWalksTheLocalUnitAndLettingGoStopsTheStick) {
  OPEN_OR_SKIP(client, 1280, 720, true);
  ASSERT_TRUE(enterMatchAndStand(*client));
  play(*client, 0.5);  // settle on the ground
  // Taken after settling, so that the drop to the ground is over before the walk is measured.
  glm::vec3 before = localUnit(*client)->transform().position();
  key(*client, SDL_SCANCODE_W, true);
  play(*client, 1);
  glm::vec3 after = localUnit(*client)->transform().position();
  auto* stick = client->world().findFirst<frontend::UIJoystick>();
  ASSERT_NE(stick, nullptr);
  EXPECT_TRUE(stick->isDragging);
  // Only x and z count, so height gained or lost is no walking.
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
  // Screen y grows downwards but the stick's y grows upwards, so the offset of -40 must read as
  // positive.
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
  // Checked after the key is released, so the window has to stay open without it.
  ASSERT_NE(client->world().find("Exit Window"), nullptr) << "Escape opened the exit window";
  Picture window = picture(*client, "match-exit-window");
  EXPECT_GT(window.shareIn(centralPart(laidOut(*client, "Leave")), isOrange), 0.5);
  EXPECT_GT(window.shareIn(centralPart(laidOut(*client, "Stay")), isOrange), 0.5);
  clickAt(*client, laidOut(*client, "Leave").centre());
  for (int i = 0; i < 120 && client->world().activeSceneIndex() != content::kMenuScene; ++i)
    client->frame(kFrame, false);
  ASSERT_EQ(client->world().activeSceneIndex(), content::kMenuScene);
  // Gives an error window time to appear before its absence is checked.
  play(*client, 0.2);
  EXPECT_EQ(client->world().find("Connection Error"), nullptr) << "a planned leave is no connection failure";
}

TEST(WindowInput, F11TogglesFullScreenAndTheLayoutFollowsTheNewSize) {
  OPEN_OR_SKIP(client, 960, 540, false);
  play(*client, 0.1);
  key(*client, SDL_SCANCODE_F11, true);
  // Press and release together make one toggle; the second pair below must undo it.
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

// On a small screen a machine's label is narrower than its name: the name
// still reads on one line (shrunk, or wider than its label), never broken
// letter by letter.
TEST(WindowPictures, OnASmallScreenANameOverAMachineStaysOnOneLine) {
  OPEN_OR_SKIP(client, 640, 360, true);
  ASSERT_TRUE(enterMatchAndStand(*client));
  play(*client, 1);
  engine::World& world = client->world();
  std::optional<render::View> view = render::mainView(world, client->window().drawableSize());
  ASSERT_TRUE(view);
  // The nearest label in clear sight: a bot's name and level.
  const engine::Text* label = nullptr;
  glm::vec2 at{0};
  // Starting from the limit means a label at that depth or beyond is never chosen.
  float nearest = render::name_tags::kClearUpTo;
  world.forEachComponent<engine::Text>([&](const engine::Text& t) {
    float depth = 0;
    auto pixel = t.inWorld && !t.text.empty() ? view->project(t.transform().position(), &depth) : std::nullopt;
    // The margins keep the band searched below inside a 640 by 360 picture: x from 60 to 580
    // leaves room for 60 pixels on either side, y from 40 to 320 for 40.
    if (pixel && depth < nearest && pixel->x > 60 && pixel->x < 580 && pixel->y > 40 && pixel->y < 320) {
      nearest = depth;
      label = &t;
      at = *pixel;
    }
  });
  ASSERT_NE(label, nullptr) << "no machine's label in clear sight";
  client->frame(kFrame, true);
  Picture p = picture(*client, "small-screen-label");
  // Rows holding the label's white letters, in a band around where it hangs.
  int first = -1, last = -1;
  // Tests one row at a time; the first hit stays and the last moves down, so gaps between lines
  // count towards the height. White in rows 170 to 181 gives 11 and passes, 160 to 195 gives 35
  // and fails.
  for (int y = static_cast<int>(at.y) - 40; y < static_cast<int>(at.y) + 40; ++y)
    if (p.share(static_cast<int>(at.x) - 60, y, static_cast<int>(at.x) + 60, y + 1, isTextWhite) > 0) {
      if (first < 0) first = y;
      last = y;
    }
  // Without this a missing label would pass the next check, as -1 minus -1 is 0.
  ASSERT_GE(first, 0) << label->text << " is not drawn";
  EXPECT_LE(last - first, 20) << label->text << " takes " << last - first << " rows: broken into lines";
}
