#pragma once
// Where a widget lies on the screen, as the tree of scene objects nests it.
// A widget's rectangle is placed inside the rectangle of the nearest widget
// above it (the screen for one with none), so a panel's controls move with
// the panel; plain objects in between (a scroll panel's content, a stick's
// knob) shift what they carry by their local position, in interface units.
// A scroll panel shows only what lies inside its own rectangle. Widgets with
// no holder keep inside the screen's safe area, but for spans of the screen
// and what fills it.

#include <glm/vec2.hpp>
#include <optional>

#include "engine/widgets.h"

namespace engine {

// The rectangle's place inside a parent rectangle on the screen, its offset
// moved by `shift` interface units.
ScreenRect layoutIn(const Rect& r, const ScreenRect& parent, glm::vec2 shift, float scale);

// The part of a screen that its insets leave.
ScreenRect safePartOf(glm::vec2 screen, const ScreenInsets& insets);

// The widget's whole rectangle on a screen of this size.
ScreenRect screenRectOf(const Widget& widget, glm::vec2 screen);

// The part of the widget that the scroll panels above it let show; nothing
// when they hide all of it.
std::optional<ScreenRect> visibleRectOf(const Widget& widget, glm::vec2 screen);

// A screen pixel as interface units from the widget's centre (y up).
glm::vec2 offsetInWidget(const Widget& widget, glm::vec2 screen, glm::vec2 pixel);

}  // namespace engine
