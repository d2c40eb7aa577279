#include "frontend/desktop_controls.h"

#include <algorithm>
#include <cctype>
#include <glm/glm.hpp>

#include "engine/input.h"
#include "engine/pointer_router.h"
#include "engine/widget_layout.h"
#include "frontend/ui_aim_area.h"
#include "frontend/back_button.h"
#include "frontend/ui_fire_button.h"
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

// The game's key names are the platform's in lower case ("Escape" is "escape").
std::string keyName(std::string_view platformName) {
  std::string name(platformName);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}
}  // namespace

void DesktopControls::apply(engine::World& world, const DeviceState& devices, float dt) {
  engine::World::Scope scope(world);
  world.system<engine::Input>().device = devices.lastUsed;
  routeMouse(world, devices);
  type(devices);
  scrollWithWheel(world, devices);
  // With the exit window open the player is answering it, not playing:
  // movement, aim and fire wait until it closes (the back key still works).
  const bool answering = backButton::exitWindowOpen(world);
  glm::vec2 move = answering ? glm::vec2(0) : moveInput(devices);
  driveStick(world, move);
  driveAim(world, answering ? 0.0f : aimInput(world, devices, dt), dt);
  driveFire(world, !answering && fireInput(devices));
  driveKeys(world, devices, move);
}

// Every held key by name, the back key from either device, and the movement
// as the two axes, for behaviours that read keys rather than widgets.
void DesktopControls::driveKeys(engine::World& world, const DeviceState& devices, glm::vec2 move) {
  auto& input = world.system<engine::Input>();
  std::vector<std::string> held;
  for (std::string_view k : devices.keys) held.push_back(keyName(k));
  if (backInput(devices)) held.emplace_back(engine::keys::kBack);
  for (const std::string& k : keysHeld_)
    if (std::find(held.begin(), held.end(), k) == held.end()) input.release(k);
  for (const std::string& k : held) input.press(k);
  keysHeld_ = std::move(held);
  input.setAxis("Horizontal", move.x);
  input.setAxis("Vertical", move.y);
}

// A click on a text field starts typing into it; a click anywhere else ends it.
void DesktopControls::typeInto(engine::TextField* field) {
  if (typingInto_ && typingInto_.get() != field) typingInto_->editing = false;
  typingInto_ = engine::Ref<engine::TextField>(field);
  if (field) field->editing = true;
}

// What was typed lands in the field being typed into, up to its longest
// text; Return or the field's going out of sight ends the typing.
void DesktopControls::type(const DeviceState& devices) {
  engine::TextField* field = typingInto_.get();
  if (!field) return;
  if (!field->isLive() || DeviceState::has(devices.keys, "Return")) {
    typeInto(nullptr);
    return;
  }
  std::string text = field->text();
  for (int i = 0; i < devices.erased && !text.empty(); ++i) {
    // One character back, over the continuation bytes of UTF-8.
    while (text.size() > 1 && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    text.pop_back();
  }
  text += devices.typed;
  while (text.size() > engine::TextField::kMaxTyped) {
    while (text.size() > 1 && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    text.pop_back();
  }
  field->setText(std::move(text));
}

// The wheel scrolls the topmost shown scroll panel under the mouse, along
// the axis it scrolls on.
void DesktopControls::scrollWithWheel(engine::World& world, const DeviceState& devices) {
  if (devices.wheel == glm::vec2(0) || !devices.mouseInWindow) return;
  glm::vec2 screen = world.system<engine::Input>().screenSize;
  engine::ScrollPanel* top = nullptr;
  world.forEachComponent<engine::ScrollPanel>([&](engine::ScrollPanel& panel) {
    if (panel.inWorld || !panel.isLive()) return;
    std::optional<engine::ScreenRect> shown = engine::visibleRectOf(panel, screen);
    if (shown && shown->contains(devices.mouse)) top = &panel;
  });
  if (!top) return;
  // Wheel up shows what lies above: the content moves down.
  float step = -devices.wheel.y * kWheelStep;
  top->scrollBy(top->vertical ? glm::vec2(devices.wheel.x * kWheelStep, step) : glm::vec2(step, 0));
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
    // Over the aim area means over nothing that lies on top of it.
    if (dynamic_cast<UIAimArea*>(engine::PointerRouter::widgetAt(world, devices.mouse)))
      aim += b.direction.x * devices.mouseMotion.x /
             engine::interfaceScale(world.system<engine::Input>().screenSize);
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
    mouseOnWidget_ = under && !dynamic_cast<UIAimArea*>(under);
    typeInto(dynamic_cast<engine::TextField*>(under));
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
  // A key held is a finger put down and moved at once, so the unit walks from the first frame.
  if (router.heldBy(kMovePointer) != widget) router.holdWidget(kMovePointer, *widget, offset);
  router.dragHeld(kMovePointer, offset);
}

void DesktopControls::driveAim(engine::World& world, float delta, float dt) {
  auto& router = world.statics<engine::PointerRouter>();
  engine::Widget* area = world.findFirst<UIAimArea>();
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
  engine::Widget* fire = world.findFirst<UIFireButton>();
  if (!fire || !held) {
    router.release(kFirePointer);
    return;
  }
  if (router.heldBy(kFirePointer) != fire) router.holdWidget(kFirePointer, *fire, glm::vec2(0));
}

}  // namespace frontend
