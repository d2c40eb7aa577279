#include "frontend/desktop_controls.h"

#include <glm/glm.hpp>

#include "engine/input.h"
#include "engine/pointer_router.h"
#include "frontend/ui_joystick.h"

namespace frontend {

namespace {
using engine::DeviceState;

bool bindingHeld(const Binding& b, const DeviceState& d) {
  switch (b.device) {
    case Device::Key: return DeviceState::has(d.keys, b.name);
    case Device::MouseButton: return DeviceState::has(d.mouseButtons, b.name);
    case Device::PadButton: return DeviceState::has(d.padButtons, b.name);
    case Device::PadAxis: return d.axis(b.name) > DesktopControls::kTriggerPress;
    case Device::MouseMotion: return false;
  }
  return false;
}

float deadZoned(float v) { return std::abs(v) < DesktopControls::kDeadZone ? 0.0f : v; }

engine::Widget* namedWidget(engine::World& world, std::string_view name) {
  engine::SceneObject* o = world.find(name);
  return o ? o->component<engine::Widget>() : nullptr;
}
}  // namespace

void DesktopControls::apply(engine::World& world, const DeviceState& devices, float dt) {
  engine::World::Scope scope(world);
  routeMouse(world, devices);
  driveStick(world, moveInput(devices));
  driveAim(world, aimInput(world, devices, dt), dt);
  driveFire(world, fireInput(devices));
  world.statics<engine::Input>().setHeld(engine::control::kBack, backInput(devices),
                                         world.time().frameCount() + 1);
}

glm::vec2 DesktopControls::moveInput(const DeviceState& devices) const {
  glm::vec2 keys{0}, pad{0};
  for (const Binding& b : kBindings) {
    if (b.control != Control::Move) continue;
    if (b.device == Device::PadAxis)
      pad += b.direction * deadZoned(devices.axis(b.name));
    else if (bindingHeld(b, devices))
      keys += b.direction;
  }
  // Two keys at once go diagonally at full speed; the pad keeps its tilt.
  if (glm::length(keys) > 0) keys = glm::normalize(keys);
  glm::vec2 move = keys + pad;
  float length = glm::length(move);
  return length > 1 ? move / length : move;
}

float DesktopControls::aimInput(engine::World& world, const DeviceState& devices, float dt) const {
  float aim = 0;
  for (const Binding& b : kBindings) {
    if (b.control != Control::Aim) continue;
    if (b.device == Device::PadAxis) aim += b.direction.x * deadZoned(devices.axis(b.name)) * dt;
    if (b.device != Device::MouseMotion || !devices.mouseInWindow || mouseOnWidget_) continue;
    engine::Widget* area = namedWidget(world, kAimWidget);
    // Over the aim area means over nothing that lies on top of it.
    if (area && engine::PointerRouter::widgetAt(world, devices.mouse) == area)
      aim += b.direction.x * devices.mouseMotion.x /
             engine::interfaceScale(world.statics<engine::Input>().screenSize);
  }
  return aim;
}

bool DesktopControls::fireInput(const DeviceState& devices) const {
  for (const Binding& b : kBindings) {
    if (b.control != Control::Fire) continue;
    if (b.device == Device::MouseButton && mouseOnWidget_) continue;
    if (bindingHeld(b, devices)) return true;
  }
  return false;
}

bool DesktopControls::backInput(const DeviceState& devices) const {
  for (const Binding& b : kBindings)
    if (b.control == Control::Back && bindingHeld(b, devices)) return true;
  return false;
}

// The left button presses whatever widget it is over, as a finger would; over
// the aim area or nothing it holds the fire control instead.
void DesktopControls::routeMouse(engine::World& world, const DeviceState& devices) {
  auto& router = world.statics<engine::PointerRouter>();
  bool down = DeviceState::has(devices.mouseButtons, "left");
  if (down && !mouseDown_) {
    engine::Widget* under = engine::PointerRouter::widgetAt(world, devices.mouse);
    mouseOnWidget_ = under && under != namedWidget(world, kAimWidget);
    if (mouseOnWidget_) router.down(world, kMousePointer, devices.mouse);
  } else if (down && mouseOnWidget_ && devices.mouseMotion != glm::vec2(0)) {
    router.move(world, kMousePointer, devices.mouse);
  } else if (!down && mouseDown_ && mouseOnWidget_) {
    router.up(world, kMousePointer, devices.mouse);
    mouseOnWidget_ = false;
  }
  mouseDown_ = down;
}

void DesktopControls::driveStick(engine::World& world, glm::vec2 move) {
  auto& router = world.statics<engine::PointerRouter>();
  auto* stick = world.findFirst<UIJoystick>();
  engine::Widget* widget = stick ? stick->sceneObject().component<engine::Widget>() : nullptr;
  if (!widget || glm::length(move) == 0) {
    router.release(kMovePointer);
    return;
  }
  glm::vec2 offset = move * stick->radius;
  if (router.heldBy(kMovePointer) == widget)
    router.dragHeld(kMovePointer, offset);
  else
    router.holdWidget(kMovePointer, *widget, offset);
}

void DesktopControls::driveAim(engine::World& world, float delta, float dt) {
  auto& router = world.statics<engine::PointerRouter>();
  engine::Widget* area = namedWidget(world, kAimWidget);
  if (!area || delta == 0) {
    aimRest_ += dt;
    if (!area || aimRest_ >= kAimRestSeconds) router.release(kAimPointer);
    return;
  }
  aimRest_ = 0;
  if (router.heldBy(kAimPointer) != area) {
    aimAt_ = glm::vec2(0);
    router.holdWidget(kAimPointer, *area, aimAt_);
  }
  aimAt_.x += delta;
  router.dragHeld(kAimPointer, aimAt_);
}

void DesktopControls::driveFire(engine::World& world, bool held) {
  auto& router = world.statics<engine::PointerRouter>();
  engine::Widget* fire = namedWidget(world, kFireWidget);
  if (!fire || !held) {
    router.release(kFirePointer);
    return;
  }
  if (router.heldBy(kFirePointer) != fire) router.holdWidget(kFirePointer, *fire, glm::vec2(0));
}

}  // namespace frontend
