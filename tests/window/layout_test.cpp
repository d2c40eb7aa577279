// Every screen a player meets, at every screen size a player may have: each
// widget a player sees or touches lies on the screen, and no control lies
// over another. One window is resized between sizes, so each screen is
// opened once.
#include "window_fixture.h"

#include <functional>
#include <typeinfo>

#include "content/menu_scene.h"
#include "frontend/ui_game.h"
#include "frontend/ui_main.h"

using namespace window_test;

namespace {
struct Size {
  int width, height;
  engine::ScreenInsets notch{};
};
// Small and large phones, a desktop, a tall phone held flat, one held
// upright, and the tall one with a notch on its left and the system's bar
// along its foot.
const Size kSizes[] = {{960, 540},  {1280, 720},  {1920, 1080},
                       {2340, 1080}, {1080, 1920}, {2340, 1080, {90, 0, 30, 45}}};

std::string sizeName(Size s) {
  return std::to_string(s.width) + "x" + std::to_string(s.height) + (s.notch.left > 0 ? "-notched" : "");
}

// Waits until the window's pixels have the new size.
bool resizeTo(app::WindowClient& client, Size s) {
  client.window().resize(s.width, s.height);
  for (int i = 0; i < 60; ++i) {
    client.frame(kFrame, false);
    if (client.window().drawableSize() == glm::vec2(s.width, s.height)) {
      // The driver gives its pictures the new size when one is shown.
      for (int drawn = 0; drawn < 2; ++drawn) {
        client.frame(kFrame, true);
        client.present();
      }
      client.frame(kFrame, true);
      return true;
    }
  }
  return false;
}

bool seenOrTouched(const engine::Widget& w) {
  if (!w.isLive() || w.inWorld) return false;
  return w.tint.a > 0 || w.receivesPointer;
}

// What a widget is to the check: a control a player reads or uses, the
// backing of a panel that holds controls (a control of another panel must
// not lie on it), or nothing seen (an unseen catcher of pointers under
// everything, such as the aim area; a holder that shows nothing; an empty
// text; what covers the whole screen while a scene loads).
enum class Role { unseen, backing, control };

Role roleOf(const engine::Widget& w, glm::vec2 screen) {
  if (w.tint.a == 0 || w.placement(screen).fillsScreen) return Role::unseen;
  if (auto* text = dynamic_cast<const engine::Text*>(&w)) return text->text.empty() ? Role::unseen : Role::control;
  if (dynamic_cast<const engine::ScrollPanel*>(&w)) return Role::unseen;
  if (typeid(w) != typeid(engine::Widget)) return Role::control;
  // Itself, and no live widget below it: a picture, a stick.
  return w.sceneObject().componentsInTree<engine::Widget>().size() == 1 ? Role::control : Role::backing;
}

bool inside(const engine::Transform& t, const engine::Transform& ancestor) {
  for (const engine::Transform* up = &t; up; up = up->parent())
    if (up == &ancestor) return true;
  return false;
}

bool overlap(const engine::ScreenRect& a, const engine::ScreenRect& b) {
  constexpr float kSlack = 1;  // pixels: edges that touch do not overlap
  return a.left + kSlack < b.left + b.width && b.left + kSlack < a.left + a.width && a.top + kSlack < b.top + b.height &&
         b.top + kSlack < a.top + a.height;
}

std::string describe(const engine::Widget& w, const engine::ScreenRect& r) {
  return w.sceneObject().name() + " at " + std::to_string(static_cast<int>(r.left)) + "," +
         std::to_string(static_cast<int>(r.top)) + " size " + std::to_string(static_cast<int>(r.width)) + "x" +
         std::to_string(static_cast<int>(r.height));
}

// What is wrong with the shown screen: widgets off the screen, controls over
// one another.
std::vector<std::string> layoutFaults(engine::World& world) {
  glm::vec2 screen = world.system<engine::Input>().screenSize;
  const engine::ScreenRect safe = engine::safePartOf(screen, world.system<engine::Input>().safeArea);
  std::vector<std::string> faults;
  struct Placed {
    const engine::Widget* widget;
    engine::ScreenRect at;
    Role role;
  };
  std::vector<Placed> seen;
  world.forEachComponent<engine::Widget>([&](const engine::Widget& w) {
    if (!seenOrTouched(w)) return;
    // What a scroll panel hides is neither seen nor touched.
    std::optional<engine::ScreenRect> shown = engine::visibleRectOf(w, screen);
    if (!shown) return;
    const engine::ScreenRect& r = *shown;
    if (r.left < -0.5f || r.top < -0.5f || r.left + r.width > screen.x + 0.5f || r.top + r.height > screen.y + 0.5f)
      faults.push_back("off the screen: " + describe(w, r));
    Role role = roleOf(w, screen);
    if (role == Role::unseen) return;
    seen.push_back({&w, r, role});
    if (r.left < safe.left - 0.5f || r.top < safe.top - 0.5f || r.left + r.width > safe.left + safe.width + 0.5f ||
        r.top + r.height > safe.top + safe.height + 0.5f)
      faults.push_back("outside the safe area: " + describe(w, r));
  });
  for (size_t i = 0; i < seen.size(); ++i)
    for (size_t j = i + 1; j < seen.size(); ++j) {
      const Placed& a = seen[i];
      const Placed& b = seen[j];
      if (a.role == Role::backing && b.role == Role::backing) continue;  // panels may share the screen's room
      if (inside(a.widget->transform(), b.widget->transform()) || inside(b.widget->transform(), a.widget->transform()))
        continue;
      if (overlap(a.at, b.at)) faults.push_back(describe(*a.widget, a.at) + " overlaps " + describe(*b.widget, b.at));
    }
  return faults;
}

content::MenuLinks& links(app::WindowClient& client) { return *client.world().findFirst<content::MenuLinks>(); }

engine::Button& buttonAt(engine::SceneObject& panel, const char* path) {
  return *panel.transform().find(path)->sceneObject().component<engine::Button>();
}

void closeTheVersionGate(app::WindowClient& client) {
  for (int i = 0; i < 600; ++i) {
    engine::SceneObject* gate = client.world().find("Version Gate");
    if (!gate) return;
    if (buttonAt(*gate, "Continue").click()) {
      client.frame(kFrame, false);
      return;
    }
    client.frame(kFrame, false);
  }
}

// A screen of the game: how a player gets there and leaves, and what must be
// looked at there (hidden parts count: a player opens them).
struct Screen {
  const char* name;
  std::function<bool(app::WindowClient&)> open;
  std::function<void(app::WindowClient&)> close;
  std::vector<std::string> mustSee;
};

bool none(app::WindowClient&) { return true; }
void stay(app::WindowClient&) {}

// The menu again, as a player back from a match with experience to bank
// meets it: the experience screen first.
bool reloadMenu(app::WindowClient& client, int unbanked) {
  client.world().prefs().setInt("UnbankedXP", unbanked);
  auto* display = client.world().findFirst<frontend::UIGame>();
  if (!display) return false;
  display->Disconnect();  // the planned way out of a match
  play(client, 0.2);
  closeTheVersionGate(client);
  return client.world().findFirst<content::MenuLinks>() != nullptr;
}

const Screen kScreens[] = {
    {"menu", none, stay, {"Play", "Title", "Highest Level", "Facebook"}},
    {"garage", [](app::WindowClient& c) { return links(c).garage->click(); },
     [](app::WindowClient& c) { links(c).closeGarage->click(); }, {"Card List", "Close"}},
    {"upgrades", [](app::WindowClient& c) { return links(c).priorities->click(); },
     [](app::WindowClient& c) { links(c).closePriorities->click(); }, {"Upgrade List", "Priority"}},
    {"settings", [](app::WindowClient& c) { return links(c).settings->click(); },
     [](app::WindowClient& c) { buttonAt(*c.world().find("Settings Panel"), "Close").click(); },
     {"Name", "Music", "Volume", "Sensitivity"}},
    {"tutorial",
     [](app::WindowClient& c) {
       c.world().findFirst<frontend::UIMain>()->Play(false);  // a new player's Play
       return c.world().find("Tutorial") && c.world().find("Tutorial")->activeInTree();
     },
     [](app::WindowClient& c) { buttonAt(*c.world().find("Tutorial"), "Close").click(); }, {"How To Play"}},
    {"match",
     [](app::WindowClient& c) {
       c.session().pilot(0)->setEnabled(true);
       return enterMatchAndStand(c);
     },
     stay, {"Fire", "Move Joystick", "Level Display", "Local Health", "Ranking Toggle"}},
    {"exit window",
     [](app::WindowClient& c) {
       key(c, SDL_SCANCODE_ESCAPE, true);
       play(c, 0.1);
       key(c, SDL_SCANCODE_ESCAPE, false);
       engine::SceneObject* window = c.world().find("Exit Window");
       return window && window->activeInTree();
     },
     [](app::WindowClient& c) { buttonAt(*c.world().find("Exit Window"), "Stay").click(); },
     {"Question", "Leave", "Stay"}},
    {"experience",
     [](app::WindowClient& c) {
       if (!reloadMenu(c, 900)) return false;
       engine::Button& leave = buttonAt(*links(c).experiencePanel, "Leave");
       // The bar fills once for each unlock, then CONTINUE shows.
       for (int i = 0; i < 30 * 60 && !leave.isLive(); ++i) c.frame(kFrame, false);
       return links(c).experiencePanel->activeInTree() && leave.isLive();
     },
     stay, {"Bar", "Unlocks", "Leave"}},
};

// Names of the widgets in the world, shown or not.
std::vector<std::string> widgetNames(engine::World& world) {
  std::vector<std::string> names;
  world.forEachComponent<engine::Widget>([&](const engine::Widget& w) { names.push_back(w.sceneObject().name()); },
                                         true);
  return names;
}
}  // namespace

TEST(WindowLayout, NoScreenAtAnySizeHasAControlOverAnotherOrOffTheScreen) {
  OPEN_OR_SKIP(client, 1280, 720, false);  // the autopilot waits until the match is asked for
  play(*client, 0.2);
  closeTheVersionGate(*client);
  for (const Screen& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    bool opened = false;
    {
      engine::World::Scope in(client->world());  // the screen's own actions may need their world
      opened = screen.open(*client);
    }
    ASSERT_TRUE(opened) << "the " << screen.name << " screen did not open";
    play(*client, 0.1);
    std::vector<std::string> names = widgetNames(client->world());
    for (const std::string& must : screen.mustSee)
      EXPECT_NE(std::find(names.begin(), names.end(), must), names.end()) << must << " is not there to look at";
    for (Size size : kSizes) {
      client->world().system<engine::Input>().safeArea = size.notch;
      ASSERT_TRUE(resizeTo(*client, size)) << sizeName(size);
      EXPECT_EQ(client->world().system<engine::Input>().screenSize, glm::vec2(size.width, size.height))
          << "the layout uses the window's pixels";
      for (const std::string& fault : layoutFaults(client->world()))
        ADD_FAILURE() << screen.name << " at " << sizeName(size) << ": " << fault;
      picture(*client, std::string("layout-") + screen.name + "-" + sizeName(size));
    }
    client->world().system<engine::Input>().safeArea = {};
    ASSERT_TRUE(resizeTo(*client, {1280, 720}));
    {
      engine::World::Scope in(client->world());
      screen.close(*client);
    }
    play(*client, 0.1);
  }
}


// A wide phone with a notch on its left and the system's bar along its foot
// (that every control keeps inside what is left, the table above checks):
// the match's controls in the corners stand at the edges of what is left,
// and the aim area under them still covers the whole screen.
TEST(WindowLayout, TheMatchDisplayReachesTheEdgesOfAWideScreenAndKeepsClearOfItsNotch) {
  constexpr Size kWide{2340, 1080};
  OPEN_OR_SKIP(client, kWide.width, kWide.height, true);
  ASSERT_TRUE(enterMatchAndStand(*client));
  engine::Input& input = client->world().system<engine::Input>();
  input.safeArea = {90, 0, 30, 45};
  play(*client, 0.2);
  glm::vec2 screen = input.screenSize;
  const engine::ScreenRect safe = engine::safePartOf(screen, input.safeArea);
  EXPECT_EQ(safe.left, 90);
  EXPECT_EQ(safe.width, kWide.width - 120);
  const float unit = engine::interfaceScale(screen);
  // Each corner's control stands within 100 interface units of its corner.
  const float right = safe.left + safe.width, bottom = safe.top + safe.height;
  struct Corner {
    const char* name;
    bool onLeft, onTop;
  };
  for (Corner c : {Corner{"Move Joystick", true, false}, Corner{"Fire", false, false}, Corner{"Level Display", true, true},
                   Corner{"Ranking Toggle", false, true}}) {
    engine::ScreenRect r = laidOut(*client, c.name);
    float across = c.onLeft ? r.left - safe.left : right - (r.left + r.width);
    float down = c.onTop ? r.top - safe.top : bottom - (r.top + r.height);
    EXPECT_LE(across, 100 * unit) << c.name << " stands away from its side";
    EXPECT_LE(down, 100 * unit) << c.name << " stands away from its edge";
  }
  // The two halves of the aim area meet in the middle and reach the screen's sides.
  engine::ScreenRect left = laidOut(*client, "Aim Left"), rightHalf = laidOut(*client, "Aim Right");
  EXPECT_NEAR(left.left, 0, 0.5f);
  EXPECT_NEAR(left.left + left.width, rightHalf.left, 0.5f);
  EXPECT_NEAR(rightHalf.left + rightHalf.width, screen.x, 0.5f);
  EXPECT_NEAR(left.height, screen.y, 0.5f);
  picture(*client, "layout-match-notched-2340x1080");
}
