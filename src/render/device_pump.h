#pragma once
// Reads the window's events each frame: keys, mouse and game controllers
// into the device state, fingers straight to the world's pointer router
// (several at once), and the window's own keys (F11) and closing.

#include <cstdint>
#include <vector>

#include "engine/devices.h"
#include "engine/world.h"
#include "render/window.h"

struct _SDL_GameController;
union SDL_Event;

namespace render {

class DevicePump {
 public:
  // Pointer number of the first finger; later fingers count on from it.
  static constexpr int kFirstTouchPointer = 16;
  static constexpr int kMaxFingers = 10;

  ~DevicePump();
  // Handles every waiting event. Returns false once the window was closed.
  bool poll(Window& window, engine::World& world, engine::DeviceState& devices);

 private:
  void handle(const SDL_Event& e, Window& window, engine::World& world, engine::DeviceState& devices);
  void handleFinger(const SDL_Event& e, Window& window, engine::World& world);
  void openController(int index);
  int fingerSlot(int64_t finger, bool claim);

  _SDL_GameController* pad_ = nullptr;
  std::vector<int64_t> fingers_ = std::vector<int64_t>(kMaxFingers, -1);
  bool closed_ = false;
};

}  // namespace render
