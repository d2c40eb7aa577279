#pragma once
// Helpers for window tests: a client on a real window (skipped when no
// display is there), pictures read back from it, and the way into a match.

#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/window_client.h"
#include "combat/player.h"
#include "connection/game_manager.h"
#include "content/scenes.h"
#include "engine/input.h"
#include "engine/widget_layout.h"
#include "render/screenshot.h"

namespace window_test {

constexpr double kFrame = 1.0 / 60.0;

struct Colour {
  int r, g, b;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;

  Colour at(int x, int y) const {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    return {p[0], p[1], p[2]};
  }
  // Share of the pixels in [x0, x1) x [y0, y1) that pass the test.
  template <class F>
  double share(int x0, int y0, int x1, int y1, F test) const {
    long hits = 0, all = 0;
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x1); ++x, ++all)
        if (test(at(x, y))) ++hits;
    return all ? static_cast<double>(hits) / static_cast<double>(all) : 0;
  }
  template <class F>
  double shareIn(const engine::ScreenRect& r, F test) const {
    return share(static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.left + r.width),
                 static_cast<int>(r.top + r.height), test);
  }
};

inline bool near(Colour a, Colour b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Reads the frame just drawn. With TORVANE_TEST_PICTURES set to a folder,
// the picture is also kept there as name.png, to be looked at.
inline Picture picture(app::WindowClient& client, const std::string& name = "") {
  Picture p;
  client.window().readPixels(p.rgba, p.width, p.height);
  if (const char* folder = std::getenv("TORVANE_TEST_PICTURES"); folder && !name.empty())
    render::writePng(std::string(folder) + "/" + name + ".png", p.width, p.height, p.rgba);
  return p;
}

// Opens a client of a new player, who plays offline against bots (after the
// tutorial panel); null when there is no display.
inline std::unique_ptr<app::WindowClient> openClient(int width, int height, bool autopilot, std::string& why) {
  // Mesa's software renderer, the same on every machine.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  app::WindowClientOptions o;
  o.window.width = width;
  o.window.height = height;
  o.window.vsync = false;
  o.autopilot = autopilot;
  return app::WindowClient::open(std::move(o), why);
}

#define OPEN_OR_SKIP(client, width, height, autopilot)                            \
  std::string why_##client;                                                        \
  auto client = window_test::openClient(width, height, autopilot, why_##client);   \
  if (!client) GTEST_SKIP() << "no window could be opened: " << why_##client

// Steps frames of fixed time, drawing only the last one.
inline void play(app::WindowClient& client, double seconds) {
  int frames = static_cast<int>(seconds / kFrame + 0.5);
  for (int i = 0; i < frames; ++i) client.frame(kFrame, i == frames - 1);
}

inline combat::Player* localUnit(app::WindowClient& client) {
  engine::World::Scope in(client.world());
  auto* gm = connection::GameManager::GetInstance();
  return gm && gm->localPlayer && gm->localPlayer->assembled ? gm->localPlayer.get() : nullptr;
}

// Lets the autopilot press Play, then takes the controls away from it once
// the local unit is built: it stands at its spawn point, facing the centre.
inline bool enterMatchAndStand(app::WindowClient& client, double within = 10) {
  for (int i = 0; i < static_cast<int>(within / kFrame) && !localUnit(client); ++i) client.frame(kFrame, false);
  if (auto* pilot = client.session().pilot(0)) pilot->setEnabled(false);
  return localUnit(client) != nullptr;
}

inline engine::ScreenRect laidOut(app::WindowClient& client, const std::string& name) {
  engine::World& world = client.world();
  engine::SceneObject* o = world.find(name);
  auto* w = o ? o->component<engine::Widget>() : nullptr;
  if (!w) return {};
  return engine::screenRectOf(*w, world.system<engine::Input>().screenSize);
}

inline void push(SDL_Event e) { SDL_PushEvent(&e); }

inline void clickAt(app::WindowClient& client, glm::vec2 pixel) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  e.button.x = static_cast<int>(pixel.x);
  e.button.y = static_cast<int>(pixel.y);
  e.button.windowID = SDL_GetWindowID(client.window().sdlWindow());
  push(e);
  client.frame(kFrame, false);
  e.type = SDL_MOUSEBUTTONUP;
  e.button.state = SDL_RELEASED;
  push(e);
  client.frame(kFrame, false);
}

// A finger on the window at a pixel; the platform gives touches in fractions of the window.
inline void finger(app::WindowClient& client, SDL_EventType type, SDL_FingerID id, glm::vec2 pixel) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = id;
  glm::vec2 size = client.window().drawableSize();
  e.tfinger.x = pixel.x / size.x;
  e.tfinger.y = pixel.y / size.y;
  e.tfinger.pressure = 1;
  e.tfinger.windowID = SDL_GetWindowID(client.window().sdlWindow());
  push(e);
}

inline void key(app::WindowClient& client, SDL_Scancode code, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  e.key.windowID = SDL_GetWindowID(client.window().sdlWindow());
  push(e);
}

}  // namespace window_test
