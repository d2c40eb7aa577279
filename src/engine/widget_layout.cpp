/*
 * Resolves a widget's rectangle to screen pixels by recursing up through its holders: each holder
 * is placed first, then the widget inside it, with local positions in between added as a shift.
 * Drawing bounds and pointer offsets both build on that result, so they agree on where a widget
 * lies. Nothing is cached; every call walks the tree again.
 */
#include "engine/widget_layout.h"

#include <algorithm>

#include "engine/input.h"
#include "engine/object.h"
#include "engine/transform.h"

namespace engine {

namespace {
// The nearest screen widget above the object, and the shift that the plain
// objects on the way up (and the object itself) add.
const Widget* holderAbove(const Transform& start, glm::vec2& shift) {
  for (const Transform* t = &start; t; t = t->parent()) {
    shift += glm::vec2(t->localPosition());
    const Transform* up = t->parent();
    if (!up) return nullptr;
    const Widget* w = up->sceneObject().component<Widget>();
    // A widget hanging in the scene is no holder, so it is passed by and its position adds to the
    // shift like a plain object's.
    if (w && !w->inWorld) return w;
  }
  return nullptr;
}

std::optional<ScreenRect> intersect(const ScreenRect& a, const ScreenRect& b) {
  float left = std::max(a.left, b.left), top = std::max(a.top, b.top);
  float right = std::min(a.left + a.width, b.left + b.width), bottom = std::min(a.top + a.height, b.top + b.height);
  // Rectangles that merely touch share no area and count as hidden.
  if (right <= left || bottom <= top) return std::nullopt;
  return ScreenRect{left, top, right - left, bottom - top};
}
}  // namespace

ScreenRect layoutIn(const Rect& r, const ScreenRect& parent, glm::vec2 shift, float scale) {
  // Anchors and offsets run upwards while pixels run down, so y is flipped: in a parent 720 high
  // at top 0, anchor y 0 with y 50 at scale 1 gives 670.
  glm::vec2 centre{parent.left + r.anchor.x * parent.width + (r.x + shift.x) * scale,
                   parent.top + (1 - r.anchor.y) * parent.height - (r.y + shift.y) * scale};
  float width = r.share.x > 0 ? r.share.x * parent.width : r.width * scale;
  float height = r.share.y > 0 ? r.share.y * parent.height : r.height * scale;
  return {centre.x - width / 2, centre.y - height / 2, width, height};
}

ScreenRect safePartOf(glm::vec2 screen, const ScreenInsets& insets) {
  float left = std::clamp(insets.left, 0.0f, screen.x), top = std::clamp(insets.top, 0.0f, screen.y);
  // The left edge is the lower bound, so insets wider than the screen leave zero width, not a
  // negative one.
  float right = std::clamp(screen.x - insets.right, left, screen.x);
  float bottom = std::clamp(screen.y - insets.bottom, top, screen.y);
  return {left, top, right - left, bottom - top};
}

ScreenRect screenRectOf(const Widget& widget, glm::vec2 screen) {
  const ScreenRect whole{0, 0, screen.x, screen.y};
  const Rect& placed = widget.placement(screen);
  if (placed.fillsScreen) return whole;
  if (placed.fillsSafeArea) return safePartOf(screen, widget.world().system<Input>().safeArea);
  glm::vec2 shift{0};
  // The shift is filled in even when no holder is found, and the last return uses it.
  if (const Widget* holder = holderAbove(widget.transform(), shift))
    return layoutIn(placed, screenRectOf(*holder, screen), shift, interfaceScale(screen));
  // Spans of the screen reach its edges (an aim area under everything);
  // what stands on its own keeps clear of a notch and the system's bars.
  bool spansScreen = placed.share.x > 0 || placed.share.y > 0;
  const ScreenRect room = spansScreen ? whole : safePartOf(screen, widget.world().system<Input>().safeArea);
  return layoutIn(placed, room, shift, interfaceScale(screen));
}

std::optional<ScreenRect> visibleRectOf(const Widget& widget, glm::vec2 screen) {
  std::optional<ScreenRect> shown = screenRectOf(widget, screen);
  // Starts at the parent, so a scroll panel isn't clipped by itself, and stops once nothing is
  // left to show.
  for (const Transform* t = widget.transform().parent(); t && shown; t = t->parent())
    if (const auto* view = t->sceneObject().component<ScrollPanel>(); view && !view->inWorld)
      shown = intersect(*shown, screenRectOf(*view, screen));
  return shown;
}

glm::vec2 offsetInWidget(const Widget& widget, glm::vec2 screen, glm::vec2 pixel) {
  glm::vec2 c = screenRectOf(widget, screen).centre();
  float s = interfaceScale(screen);
  // At scale 2, a pixel 20 right of and 10 below the centre gives (10, -5).
  return {(pixel.x - c.x) / s, (c.y - pixel.y) / s};
}

}  // namespace engine
