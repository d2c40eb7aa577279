/*
 * Drains the SDL event queue once a frame and turns it into input for the game. poll first clears
 * the amounts that count for one frame, then handle shows each event to ImGui and sorts it by
 * type; held keys, buttons and axes carry over between frames. Fingers bypass the device state
 * except for lastUsed: each keeps a slot from press to lift, and the slot gives its pointer
 * number. Once a quit event has set closed_, it stays set and poll keeps returning false.
 */
#include "render/device_pump.h"

#include <SDL.h>

#include <cstdlib>

#include "engine/pointer_router.h"
#include "imgui_impl_sdl.h"

namespace render {

namespace {
constexpr float kAxisRange = 32767.0f;
constexpr int kNoSlot = -1;
// A stick resting a little off its centre is no sign that the player took up the controller.
constexpr int kAxisInUse = 32767 / 4;

// The mouse counts in window points, the layout in drawn pixels; they differ on dense screens.
glm::vec2 toPixels(Window& window, int x, int y) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window.sdlWindow(), &w, &h);
  // A window 800 points wide but drawn 1600 pixels wide scales by 2, so x = 100 becomes 200. A
  // window without size keeps a scale of 1 to avoid dividing by zero.
  glm::vec2 scale = w > 0 && h > 0 ? window.drawableSize() / glm::vec2(w, h) : glm::vec2(1);
  return glm::vec2(static_cast<float>(x), static_cast<float>(y)) * scale;
}
}  // namespace

DevicePump::~DevicePump() {
  if (pad_) SDL_GameControllerClose(pad_);
}

bool DevicePump::poll(Window& window, engine::World& world, engine::DeviceState& devices) {
  devices.mouseMotion = glm::vec2(0);
  devices.wheel = glm::vec2(0);
  devices.typed.clear();
  devices.erased = 0;
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e, window, world, devices);
  return !closed_;
}

void DevicePump::handle(const SDL_Event& e, Window& window, engine::World& world, engine::DeviceState& devices) {
  ImGui_ImplSDL2_ProcessEvent(&e);
  switch (e.type) {
    case SDL_QUIT: closed_ = true; break;
    case SDL_TEXTINPUT: devices.typed += e.text.text; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Held down, the erase key goes on erasing.
      if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_BACKSPACE) ++devices.erased;
      // Repeats stop here, after the erase count, so holding F11 toggles fullscreen only once.
      if (e.key.repeat) break;
      devices.lastUsed = engine::PlayDevice::KeysAndMouse;
      if (e.key.keysym.scancode == SDL_SCANCODE_F11) {
        if (e.type == SDL_KEYDOWN) window.toggleFullscreen();
        // Neither the press nor the release of F11 reaches devices.keys.
        break;
      }
      engine::DeviceState::set(devices.keys, SDL_GetScancodeName(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // fingers arrive as fingers
      devices.mouse = toPixels(window, e.motion.x, e.motion.y);
      // Several motion events can arrive in one frame, so the steps add up. toPixels only scales,
      // without an offset, and therefore suits distances as well as positions.
      devices.mouseMotion += toPixels(window, e.motion.xrel, e.motion.yrel);
      devices.mouseInWindow = true;
      devices.lastUsed = engine::PlayDevice::KeysAndMouse;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      devices.mouse = toPixels(window, e.button.x, e.button.y);
      devices.mouseInWindow = true;
      devices.lastUsed = engine::PlayDevice::KeysAndMouse;
      if (e.button.button == SDL_BUTTON_LEFT)
        engine::DeviceState::set(devices.mouseButtons, "left", e.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_MOUSEWHEEL:
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      // SDL reports a flipped wheel with its signs reversed; the factor turns them back, so both
      // settings scroll alike.
      devices.wheel += glm::vec2(static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)) *
                       (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_LEAVE) devices.mouseInWindow = false;
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      devices.lastUsed = engine::PlayDevice::Touch;
      handleFinger(e, window, world);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      // The first controller opened is kept and later ones are passed over. For this event SDL
      // gives a device index, which is what opening needs, not an instance id.
      if (!pad_) openController(e.cdevice.which);
      break;
    case SDL_CONTROLLERAXISMOTION:
      // SDL axis values run from -32768 to 32767, so a full push to the negative end yields
      // slightly less than -1.
      devices.setAxis(SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(e.caxis.axis)),
                      static_cast<float>(e.caxis.value) / kAxisRange);
      if (std::abs(static_cast<int>(e.caxis.value)) > kAxisInUse) devices.lastUsed = engine::PlayDevice::Controller;
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      engine::DeviceState::set(devices.padButtons,
                               SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(e.cbutton.button)),
                               e.type == SDL_CONTROLLERBUTTONDOWN);
      devices.lastUsed = engine::PlayDevice::Controller;
      break;
    default: break;
  }
}

void DevicePump::handleFinger(const SDL_Event& e, Window& window, engine::World& world) {
  // Only a press may claim a slot. Moves and lifts of a finger that got none are dropped here.
  int slot = fingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
  if (slot == kNoSlot) return;
  // SDL gives finger positions as fractions of the window, so they scale straight to drawn pixels
  // without toPixels.
  glm::vec2 pixel = glm::vec2(e.tfinger.x, e.tfinger.y) * window.drawableSize();
  engine::World::Scope scope(world);
  auto& router = world.statics<engine::PointerRouter>();
  int pointer = kFirstTouchPointer + slot;
  if (e.type == SDL_FINGERDOWN) router.down(world, pointer, pixel);
  if (e.type == SDL_FINGERMOTION) router.move(world, pointer, pixel);
  if (e.type == SDL_FINGERUP) {
    router.up(world, pointer, pixel);
    // Freed only after the router has heard the lift, since the next finger may take over this
    // pointer number.
    fingers_[static_cast<size_t>(slot)] = -1;
  }
}

int DevicePump::fingerSlot(int64_t finger, bool claim) {
  // Known fingers are looked up before a free slot is sought, so one finger cannot hold two.
  for (size_t i = 0; i < fingers_.size(); ++i)
    if (fingers_[i] == finger) return static_cast<int>(i);
  if (!claim) return kNoSlot;
  // The lowest free slot wins: with slots 0 and 2 taken, a new finger gets slot 1 and becomes
  // pointer 17.
  for (size_t i = 0; i < fingers_.size(); ++i)
    if (fingers_[i] == -1) {
      fingers_[i] = finger;
      return static_cast<int>(i);
    }
  return kNoSlot;  // more fingers than we follow
}

void DevicePump::openController(int index) {
  if (SDL_IsGameController(index)) pad_ = SDL_GameControllerOpen(index);
}

}  // namespace render
