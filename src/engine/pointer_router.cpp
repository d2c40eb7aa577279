/*
 * Routes presses, drags and releases to the widget each pointer holds. A screen press goes through
 * widgetAt to holdWidget, which records the hold that later moves and the release look up by
 * pointer number; keyboard and controller mappings enter at holdWidget directly. Holds refer to
 * widgets weakly, so one that is destroyed while held simply stops receiving calls.
 */
#include "engine/pointer_router.h"

#include <algorithm>

#include "engine/input.h"
#include "engine/pointer_filter.h"
#include "engine/widget_layout.h"
#include "engine/world.h"

namespace engine {

Widget* PointerRouter::widgetAt(World& world, glm::vec2 pixel) {
  glm::vec2 screen = world.system<Input>().screenSize;
  Widget* top = nullptr;
  // Later widgets draw over earlier ones, so the last hit is the one on top.
  world.forEachComponent<Widget>([&](Widget& w) {
    if (w.inWorld || !w.receivesPointer || !w.isLive()) return;
    std::optional<ScreenRect> shown = visibleRectOf(w, screen);
    if (shown && shown->contains(pixel) && pointerAccepted(w.sceneObject(), pixel, nullptr)) top = &w;
  });
  return top;
}

void PointerRouter::down(World& world, int pointer, glm::vec2 pixel) {
  release(pointer);  // a pointer holds one widget at a time
  Widget* w = widgetAt(world, pixel);
  // A press on empty space records no hold, so later moves and the release of that pointer do
  // nothing, even over a widget.
  if (!w) return;
  glm::vec2 screen = world.system<Input>().screenSize;
  holdWidget(pointer, *w, offsetInWidget(*w, screen, pixel));
}

void PointerRouter::move(World& world, int pointer, glm::vec2 pixel) {
  Hold* h = findHold(pointer);
  if (!h || !h->widget) return;
  dragHeld(pointer, offsetInWidget(*h->widget, world.system<Input>().screenSize, pixel));
}

void PointerRouter::up(World& world, int pointer, glm::vec2 pixel) {
  Hold* h = findHold(pointer);
  if (!h) return;
  if (Widget* w = h->widget.get()) {
    glm::vec2 screen = world.system<Input>().screenSize;
    // A widget that is no longer live still hears the release, but as outside, whatever the pixel.
    std::optional<ScreenRect> shown = w->isLive() ? visibleRectOf(*w, screen) : std::nullopt;
    bool inside = shown && shown->contains(pixel);
    glm::vec2 at = offsetInWidget(*w, screen, pixel);
    // The hold goes before the callback, so a handler that presses again with this pointer keeps
    // its new hold. After this, h must not be used.
    forget(pointer);
    w->pointerReleased(at, inside);
    return;
  }
  forget(pointer);
}

void PointerRouter::holdWidget(int pointer, Widget& widget, glm::vec2 offset) {
  release(pointer);
  // Recorded before the callback, so the widget already counts as held while it handles the press.
  holds_.push_back({pointer, Ref<Widget>(widget), offset});
  widget.pointerPressed(offset);
}

void PointerRouter::dragHeld(int pointer, glm::vec2 offset) {
  Hold* h = findHold(pointer);
  if (!h) return;
  // Kept because release has no position of its own and reports the last offset.
  h->offset = offset;
  if (Widget* w = h->widget.get()) w->pointerDragged(offset);
}

void PointerRouter::release(int pointer) {
  Hold* h = findHold(pointer);
  if (!h) return;
  Widget* w = h->widget.get();
  // Copied out first, as forget erases the entry h points to.
  glm::vec2 at = h->offset;
  forget(pointer);
  // A control the keyboard let go of was never dragged off its widget.
  if (w) w->pointerReleased(at, w->isLive());
}

Widget* PointerRouter::heldBy(int pointer) const {
  const Hold* h = findHold(pointer);
  return h ? h->widget.get() : nullptr;
}

const PointerRouter::Hold* PointerRouter::findHold(int pointer) const {
  for (const Hold& h : holds_)
    if (h.pointer == pointer) return &h;
  return nullptr;
}

PointerRouter::Hold* PointerRouter::findHold(int pointer) {
  for (Hold& h : holds_)
    if (h.pointer == pointer) return &h;
  return nullptr;
}

void PointerRouter::forget(int pointer) {
  std::erase_if(holds_, [pointer](const Hold& h) { return h.pointer == pointer; });
}

}  // namespace engine
