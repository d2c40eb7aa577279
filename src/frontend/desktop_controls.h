#pragma once
// The desktop mappings: keyboard, mouse and game controller drive the same
// widgets a finger would. WASD or the arrows or the left stick hold the
// movement stick, the mouse over the aim area or the right stick drag it, the
// left button, Space or the right trigger hold the fire control, Escape, B or
// a phone's back key is the back key, the wheel scrolls lists, a clicked text field takes what
// is typed. Every key also reaches the
// world's input by name. The game reads only its widgets and keys, as it
// does headless.

#include <glm/vec2.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/devices.h"
#include "engine/widgets.h"
#include "engine/world.h"

namespace frontend {

enum class Control { Move, Aim, Fire, Back };
enum class Device { Key, MouseButton, PadButton, PadAxis, MouseMotion };

// One way of working one control. direction: the stick direction a key or
// axis gives (y up), or the aim per unit of motion; a button's is unused.
struct Binding {
  Control control;
  Device device;
  std::string_view name;  // as the platform names it
  glm::vec2 direction{0};
};

// Every desktop mapping.
inline constexpr Binding kBindings[] = {
    {Control::Move, Device::Key, "W", {0, 1}},
    {Control::Move, Device::Key, "Up", {0, 1}},
    {Control::Move, Device::Key, "S", {0, -1}},
    {Control::Move, Device::Key, "Down", {0, -1}},
    {Control::Move, Device::Key, "A", {-1, 0}},
    {Control::Move, Device::Key, "Left", {-1, 0}},
    {Control::Move, Device::Key, "D", {1, 0}},
    {Control::Move, Device::Key, "Right", {1, 0}},
    {Control::Move, Device::PadAxis, "leftx", {1, 0}},
    {Control::Move, Device::PadAxis, "lefty", {0, -1}},  // pads count y downwards
    {Control::Aim, Device::MouseMotion, "x", {1, 0}},     // pixels, while over the aim area
    {Control::Aim, Device::PadAxis, "rightx", {600, 0}},  // interface units per second at full tilt
    {Control::Fire, Device::MouseButton, "left"},
    {Control::Fire, Device::Key, "Space"},
    {Control::Fire, Device::PadAxis, "righttrigger"},
    {Control::Back, Device::Key, "Escape"},
    {Control::Back, Device::Key, "AC Back"},  // a phone's back key
    {Control::Back, Device::PadButton, "b"},
};

class DesktopControls {
 public:
  // Pointer numbers of the mapped controls; touches use numbers from kFirstTouch on.
  static constexpr int kMousePointer = 0;
  static constexpr int kMovePointer = 1;
  static constexpr int kAimPointer = 2;
  static constexpr int kFirePointer = 3;
  static constexpr int kFirstTouch = 16;
  static constexpr float kDeadZone = 0.2f;
  static constexpr float kTriggerPress = 0.5f;
  // An aim drag ends once the aim has rested this long.
  static constexpr float kAimRestSeconds = 0.25f;
  // Interface units a scroll panel moves per notch of the mouse wheel.
  static constexpr float kWheelStep = 60;

  // Applies the devices to the world's widgets and controls; called before each frame.
  void apply(engine::World& world, const engine::DeviceState& devices, float dt);

 private:
  glm::vec2 moveInput(const engine::DeviceState& devices) const;
  float aimInput(engine::World& world, const engine::DeviceState& devices, float dt) const;
  bool fireInput(const engine::DeviceState& devices) const;
  bool backInput(const engine::DeviceState& devices) const;
  void routeMouse(engine::World& world, const engine::DeviceState& devices);
  void driveStick(engine::World& world, glm::vec2 move);
  void driveAim(engine::World& world, float delta, float dt);
  void driveFire(engine::World& world, bool held);
  void driveKeys(engine::World& world, const engine::DeviceState& devices, glm::vec2 move);
  void scrollWithWheel(engine::World& world, const engine::DeviceState& devices);
  void typeInto(engine::TextField* field);
  void type(const engine::DeviceState& devices);

  bool mouseDown_ = false;
  bool mouseOnWidget_ = false;  // the held left button works a widget, not the fire control
  glm::vec2 aimAt_{0};
  float aimRest_ = 0;
  std::vector<std::string> keysHeld_;  // pressed on the world's input by the last apply
  engine::Ref<engine::TextField> typingInto_;
};

}  // namespace frontend
