/*
 * Checks where widgets land on the screen and which of them a pointer reaches. The layout tests
 * turn a rectangle in interface units (offset from an anchor, y up) into pixels (from the top
 * left, y down) for a given screen size and insets. The pointer tests put widgets on the 1280x720
 * reference screen, send down, move and up to the world's PointerRouter, and read back clicks,
 * drags and held states.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/input.h"
#include "engine/pointer_filter.h"
#include "engine/pointer_router.h"
#include "engine/widget_layout.h"
#include "engine/widgets.h"
#include "engine/world.h"

using engine::Rect;
using engine::ScreenRect;
namespace anchor = engine::anchor;

namespace {
// rect is in interface units and its x and y place the centre, measured from the anchor; expected
// is in pixels and gives the left and top edges.
struct LayoutCase {
  const char* what;
  Rect rect;
  glm::vec2 screen;
  ScreenRect expected;
};

// Each side of the expected rectangle within a fraction of a pixel.
void expectRect(const ScreenRect& got, const ScreenRect& want, const char* what) {
  EXPECT_NEAR(got.left, want.left, 0.01f) << what;
  EXPECT_NEAR(got.top, want.top, 0.01f) << what;
  EXPECT_NEAR(got.width, want.width, 0.01f) << what;
  EXPECT_NEAR(got.height, want.height, 0.01f) << what;
}
}  // namespace

namespace {
// A widget alone on a screen of that size (with those insets), laid out as the window lays it out.
ScreenRect placedAlone(const Rect& rect, glm::vec2 screen, engine::ScreenInsets safe = {},
                       std::optional<Rect> portrait = std::nullopt) {
  engine::World world{1};
  engine::World::Scope in(world);
  world.system<engine::Input>().screenSize = screen;
  world.system<engine::Input>().safeArea = safe;
  auto& w = world.createObject("Widget").addComponent<engine::Widget>();
  w.rect = rect;
  w.portrait = portrait;
  return engine::screenRectOf(w, screen);
}
}  // namespace

TEST(WidgetLayout, RectanglesScaleWithTheSmallerSideOfTheScreenFromTheirAnchor) {
  // Half the size comes off the centre to reach the corner. Bottom left at 1280x720: the centre is
  // at x 190, y 720 - 190 = 530, and 120 less each way gives 70, 410. At 2560x1440 the scale is 2:
  // the top-edge centre lies 84 down, and less half of 48 that is 60. A share sets the size as a
  // part of the screen: 0.5 of 2340 is 1170. A share of 0 leaves the scaled height, 80 * 1.5 =
  // 120.
  const LayoutCase cases[] = {
      {"centre at the reference size", {0, 0, 100, 30}, {1280, 720}, {590, 345, 100, 30}},
      {"offset up and right (y counts up)", {100, 50, 100, 30}, {1280, 720}, {690, 295, 100, 30}},
      {"bottom-left corner", {190, 190, 240, 240, anchor::kBottomLeft}, {1280, 720}, {70, 410, 240, 240}},
      {"bottom-right corner at 960x540", {-190, 190, 240, 240, anchor::kBottomRight}, {960, 540},
       {960 - 0.75f * 310, 540 - 0.75f * 310, 180, 180}},
      {"top edge at 2560x1440", {0, -42, 460, 24, anchor::kTop}, {2560, 1440}, {820, 60, 920, 48}},
      // Upright, the reference turns upright too (720 x 1280): 1.5 pixels per unit at 1080x1920.
      {"portrait corner", {190, 190, 240, 240, anchor::kBottomLeft}, {1080, 1920},
       {1.5f * 70, 1920 - 1.5f * 310, 1.5f * 240, 1.5f * 240}},
      {"upright at 720x1280 is the reference", {0, 0, 100, 30}, {720, 1280}, {310, 625, 100, 30}},
      {"filling the screen ignores the rest", {500, 500, 10, 10, anchor::kTopLeft, true}, {1080, 1920},
       {0, 0, 1080, 1920}},
      {"the left half of a wide screen", {.x = 0, .y = 0, .anchor = {0.25f, 0.5f}, .share = {0.5f, 1}}, {2340, 1080},
       {0, 0, 1170, 1080}},
      {"a share across, its own height", {.y = -40, .height = 80, .anchor = anchor::kTop, .share = {1, 0}},
       {1920, 1080}, {0, 0, 1920, 120}},
  };
  for (const LayoutCase& c : cases) expectRect(placedAlone(c.rect, c.screen), c.expected, c.what);
}

TEST(WidgetLayout, AnUprightScreenTakesThePortraitRectangleAndAFlatOneTheOther) {
  const Rect flat{0, -150, 940, 120, anchor::kTop};
  const Rect upright{0, -280, 680, 110, anchor::kTop};
  expectRect(placedAlone(flat, {1280, 720}, {}, upright), {170, 90, 940, 120}, "flat");
  expectRect(placedAlone(flat, {720, 1280}, {}, upright), {20, 225, 680, 110}, "upright");
  // Without a portrait rectangle the flat one is kept at scale 1, even if too wide: 360 - 470 =
  // -110, so it hangs 110 pixels over both sides.
  expectRect(placedAlone(flat, {720, 1280}), {-110, 90, 940, 120}, "upright, with no rectangle of its own");
}

TEST(WidgetLayout, WidgetsOnTheScreenKeepInsideItsSafeAreaAndSpansReachItsEdges) {
  // The insets run left, top, right, bottom. The bottom-left widget moves from 70, 410 by 90 right
  // and 45 up to 160, 365; the top-right one from 1100, 20 by 30 left and 10 down to 1070, 30.
  const engine::ScreenInsets notch{90, 10, 30, 45};
  expectRect(placedAlone({190, 190, 240, 240, anchor::kBottomLeft}, {1280, 720}, notch), {160, 365, 240, 240},
             "a corner moves in from the notch and the bar");
  expectRect(placedAlone({-100, -50, 160, 60, anchor::kTopRight}, {1280, 720}, notch), {1070, 30, 160, 60},
             "the opposite corner moves in by its own insets");
  expectRect(placedAlone({.anchor = {0.25f, 0.5f}, .share = {0.5f, 1}}, {1280, 720}, notch), {0, 0, 640, 720},
             "an area under everything still covers its half");
  expectRect(placedAlone({.fillsScreen = true}, {1280, 720}, notch), {0, 0, 1280, 720}, "a cover covers it all");
  expectRect(placedAlone({.fillsSafeArea = true}, {1280, 720}, notch), {90, 10, 1160, 665},
             "a screen's holder covers what the insets leave");
  // 80 + 80 exceeds the width of 100, so the width stops at 0 instead of turning into -60.
  expectRect(engine::safePartOf({100, 100}, {80, 0, 80, 0}), {80, 0, 0, 100}, "insets wider than the screen leave none");
}

TEST(WidgetLayout, APixelReadsBackAsAnOffsetFromTheCentreInInterfaceUnits) {
  for (glm::vec2 screen : {glm::vec2(1280, 720), glm::vec2(960, 540), glm::vec2(1080, 1920)}) {
    engine::World world{1};
    engine::World::Scope in(world);
    world.system<engine::Input>().screenSize = screen;
    auto& stick = world.createObject("Stick").addComponent<engine::Widget>();
    stick.rect = {190, 190, 240, 240, anchor::kBottomLeft};
    glm::vec2 centre = engine::screenRectOf(stick, screen).centre();
    float s = engine::interfaceScale(screen);
    // The pixel offset is multiplied by the scale (1, 0.75 and 1.5 for these screens) and must
    // come back divided by it, with y turned over.
    glm::vec2 offset = engine::offsetInWidget(stick, screen, centre + glm::vec2(30 * s, -20 * s));
    EXPECT_NEAR(offset.x, 30, 1e-3f);
    EXPECT_NEAR(offset.y, 20, 1e-3f);  // up on the screen is up in the interface
  }
}

namespace {
// A world with widgets on the reference screen.
struct Screen : ::testing::Test {
  engine::World world{1};
  engine::PointerRouter& router = world.statics<engine::PointerRouter>();
  // Declared after world so that it is destroyed first: members go in reverse order, and the scope
  // must not outlive the world it names.
  engine::World::Scope scope{world};

  template <class W>
  W& add(const std::string& name, Rect rect) {
    auto& w = world.createObject(name).addComponent<W>();
    w.rect = rect;
    return w;
  }
  glm::vec2 centreOf(const engine::Widget& w) {
    return engine::screenRectOf(w, world.system<engine::Input>().screenSize).centre();
  }
};
}  // namespace

TEST_F(Screen, AButtonClicksWhereItIsLetGoAndNotWhenThePointerSlidOff) {
  auto& play = add<engine::Button>("Play", {0, 0, 200, 80});
  int clicks = 0;
  auto sub = play.clicked.subscribe([&] { ++clicks; });
  world.step(1.0 / 60);
  glm::vec2 c = centreOf(play);
  router.down(world, 0, c);
  EXPECT_TRUE(play.held());
  // Still inside: the button reaches 100 pixels sideways and 40 up or down from its centre. The
  // 400 used below is outside.
  router.up(world, 0, c + glm::vec2(10, 5));
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(play.held());
  router.down(world, 0, c);
  router.move(world, 0, c + glm::vec2(400, 0));
  router.up(world, 0, c + glm::vec2(400, 0));
  EXPECT_EQ(clicks, 1) << "slid off before letting go";
}

TEST_F(Screen, ThePointerGoesToTheTopmostShownWidgetThatTakesPointers) {
  auto& below = add<engine::Widget>("Aim Area", {0, 0, 1280, 720});
  auto& above = add<engine::Button>("Fire", {0, 0, 200, 200});
  auto& label = add<engine::Text>("Label", {0, 0, 300, 300});  // on top, but lets pointers through
  auto& hidden = add<engine::Button>("Hidden", {0, 0, 400, 400});
  hidden.sceneObject().setActive(false);
  world.step(1.0 / 60);
  // All four widgets share this centre. Later objects lie on top, so neither the inactive Hidden
  // nor the Label may keep the pointer from Fire. The point 20, 20 is outside the 200 pixel square
  // and falls to the Aim Area; x = -5 is off the screen.
  EXPECT_EQ(engine::PointerRouter::widgetAt(world, centreOf(above)), &above);
  EXPECT_EQ(engine::PointerRouter::widgetAt(world, {20, 20}), &below);
  EXPECT_EQ(engine::PointerRouter::widgetAt(world, {-5, 20}), nullptr);
  (void)label;
}

TEST_F(Screen, TwoPointersHoldTwoWidgetsAndEachHearsOnlyItsOwn) {
  auto& stick = add<engine::Widget>("Stick", {190, 190, 240, 240, anchor::kBottomLeft});
  auto& fire = add<engine::Widget>("Fire", {-190, 190, 220, 220, anchor::kBottomRight});
  std::vector<glm::vec2> stickMoves;
  int fireReleases = 0;
  auto s1 = stick.dragged.subscribe([&](glm::vec2 at) { stickMoves.push_back(at); });
  auto s2 = fire.released.subscribe([&](glm::vec2) { ++fireReleases; });
  world.step(1.0 / 60);
  // 16 and 17 are pointer ids, and a hold is kept per id: letting go of 17 releases Fire and
  // leaves the stick held by 16.
  router.down(world, 16, centreOf(stick));
  router.down(world, 17, centreOf(fire));
  router.move(world, 16, centreOf(stick) + glm::vec2(40, 0));
  router.up(world, 17, centreOf(fire));
  EXPECT_TRUE(stick.held());
  EXPECT_FALSE(fire.held());
  EXPECT_EQ(fireReleases, 1);
  ASSERT_EQ(stickMoves.size(), 1u);
  EXPECT_NEAR(stickMoves[0].x, 40, 1e-3f);
}

TEST_F(Screen, AHeldSliderFollowsThePointerAlongItsWidth) {
  auto& volume = add<engine::Slider>("Volume", {0, 0, 400, 30});
  world.step(1.0 / 60);
  glm::vec2 c = centreOf(volume);
  // The slider spans 200 pixels either side of its centre, so 100 to the right is 300 of 400, or
  // 0.75. The later move counts although the pointer has left the widget, and its result is
  // clamped to 0.
  router.down(world, 0, c + glm::vec2(100, 0));
  EXPECT_NEAR(volume.value(), 0.75f, 1e-4f);
  router.move(world, 0, c + glm::vec2(-900, 0));
  EXPECT_EQ(volume.value(), 0.0f) << "held past its end, it stays at the end";
  router.up(world, 0, c);
}

TEST_F(Screen, AWidgetGoneWhileHeldIsForgottenWithoutACall) {
  auto& button = add<engine::Button>("Play", {0, 0, 200, 80});
  world.step(1.0 / 60);
  router.down(world, 0, centreOf(button));
  world.destroy(button.sceneObject());
  // Destruction takes effect at the end of a frame, so the step is needed for the button to be
  // gone before the release arrives where it stood.
  world.step(1.0 / 60);
  router.up(world, 0, {640, 360});
  EXPECT_FALSE(router.holding(0));
}


namespace {
// A pointer filter that turns every touch away, as a hidden element's does.
struct Refuses : engine::Component, engine::PointerFilter {
  bool acceptsPointer(glm::vec2, const engine::Camera*) const override { return false; }
};
}  // namespace

TEST_F(Screen, AWidgetSitsInsideThePanelThatHoldsItAndPlainObjectsBetweenShiftIt) {
  auto& panel = add<engine::Widget>("Panel", {200, -100, 400, 300, anchor::kTopLeft});
  auto& corner = world.createObject("Corner", &panel.transform()).addComponent<engine::Button>();
  corner.rect = {-20, 20, 40, 40, anchor::kTopRight};
  engine::SceneObject& carrier = world.createObject("Carrier", &panel.transform());
  carrier.transform().setLocalPosition({50, -30, 0});
  auto& carried = world.createObject("Carried", &carrier.transform()).addComponent<engine::Text>();
  carried.rect = {10, 0, 20, 20};
  glm::vec2 screen{1280, 720};
  // The panel's centre is at 200, 100, so it starts at 0, -50. Its top-right corner is 400, -50;
  // the button's centre lies 20 left and 20 up from there, at 380, -70, and its edges at 360, -90.
  // The carrier has no rectangle: its 50, -30 shifts the panel's centre to 250, 130, and the
  // text's own 10 makes 260, 130, so its corner is 250, 120.
  expectRect(engine::screenRectOf(panel, screen), {0, -50, 400, 300}, "the panel on the screen");
  expectRect(engine::screenRectOf(corner, screen), {360, -90, 40, 40}, "in the panel's top-right corner");
  expectRect(engine::screenRectOf(carried, screen), {250, 120, 20, 20}, "moved by the carrier's position");
  // On a screen twice the reference, everything doubles from the screen's corner.
  expectRect(engine::screenRectOf(corner, screen * 2.0f), {720, -180, 80, 80}, "at twice the size");
}

TEST_F(Screen, AScrollPanelShowsAndTakesPointersOnlyInsideItselfAndADragMovesItsContent) {
  auto& list = add<engine::ScrollPanel>("List", {0, 0, 400, 200});
  list.horizontal = false;
  engine::SceneObject& entries = world.createObject("Entries", &list.transform());
  list.content = &entries;
  auto& first = world.createObject("First", &entries.transform()).addComponent<engine::Button>();
  first.rect = {0, 50, 380, 60};
  auto& far = world.createObject("Far", &entries.transform()).addComponent<engine::Button>();
  far.rect = {0, -400, 380, 60};
  world.step(1.0 / 60);
  glm::vec2 screen{1280, 720};
  // The window covers y 260 to 460. Far is centred at 360 + 400 = 760, so nothing of it shows and
  // no pointer reaches it, though its object is active.
  EXPECT_FALSE(engine::visibleRectOf(far, screen)) << "below the panel's window";
  EXPECT_EQ(engine::PointerRouter::widgetAt(world, centreOf(far)), nullptr);
  EXPECT_EQ(engine::PointerRouter::widgetAt(world, centreOf(first)), &first);
  // Half of the first entry lies above the window once the content moves up.
  list.scrollBy({0, 50});
  // First covered y 280 to 340. Moved up by 50 it covers 230 to 290, and the window starts at 260,
  // so 30 are left.
  std::optional<engine::ScreenRect> shown = engine::visibleRectOf(first, screen);
  ASSERT_TRUE(shown);
  EXPECT_NEAR(shown->height, 30, 1e-3f);
  // A drag on the panel itself moves the content by as much, on its own axis only.
  glm::vec2 c = centreOf(list) + glm::vec2(0, 90);  // under the entries
  router.down(world, 0, c);
  // 40 pixels up add 40 to the 50 already scrolled, giving 90. The 25 sideways is dropped because
  // horizontal is off.
  router.move(world, 0, c + glm::vec2(25, -40));  // up the screen is up in the interface
  router.up(world, 0, c + glm::vec2(25, -40));
  EXPECT_NEAR(list.offset().x, 0, 1e-3f);
  EXPECT_NEAR(list.offset().y, 90, 1e-3f);
}

TEST_F(Screen, AToggleSwitchesWhereItIsLetGoAndAFilterTurnsTouchesAway) {
  auto& music = add<engine::Toggle>("Music", {0, 0, 200, 60});
  world.step(1.0 / 60);
  glm::vec2 c = centreOf(music);
  router.down(world, 0, c);
  router.up(world, 0, c);
  EXPECT_TRUE(music.isOn());
  router.down(world, 0, c);
  router.up(world, 0, c + glm::vec2(500, 0));
  EXPECT_TRUE(music.isOn()) << "slid off before letting go";
  // The filter sits on the toggle's own object. No other widget lies below, so the refusal leaves
  // nothing at the point that was just being clicked.
  music.sceneObject().addComponent<Refuses>();
  EXPECT_EQ(engine::PointerRouter::widgetAt(world, c), nullptr);
}
