#pragma once
// Building interface panels in a scene as a designer lays them out: a named
// scene object per widget, placed by its rectangle, and the scene's own links
// between controls ("this button closes that panel").

#include <functional>
#include <string>

#include "engine/bindings.h"
#include "engine/widgets.h"
#include "engine/world.h"

namespace content::kit {

using engine::Rect;

inline engine::SceneObject& panel(engine::World& world, engine::Transform* parent, const std::string& name, Rect rect,
                                  bool shown) {
  engine::SceneObject& object = world.createObject(name, parent);
  object.addComponent<engine::Widget>().rect = rect;
  object.setActive(shown);
  return object;
}

template <class W>
W& widget(engine::Transform& parent, const std::string& name, Rect rect) {
  engine::SceneObject& object = parent.sceneObject().world().createObject(name, &parent);
  W& made = object.addComponent<W>();
  made.rect = rect;
  return made;
}

inline engine::Text& text(engine::Transform& parent, const std::string& name, std::string shown, Rect rect) {
  engine::Text& made = widget<engine::Text>(parent, name, rect);
  made.text = std::move(shown);
  return made;
}

inline engine::Button& button(engine::Transform& parent, const std::string& name, std::string label, Rect rect) {
  engine::Button& made = widget<engine::Button>(parent, name, rect);
  made.label = std::move(label);
  return made;
}

inline engine::Slider& slider(engine::Transform& parent, const std::string& name, float min, float max, Rect rect) {
  engine::Slider& made = widget<engine::Slider>(parent, name, rect);
  made.minValue = min;
  made.maxValue = max;
  return made;
}

// The link lives on the button's object and ends with it.
inline void onClick(engine::Button& button, std::function<void()> action) {
  engine::bind(button.sceneObject(), button.clicked.subscribe(std::move(action)));
}

inline void showOnClick(engine::Button& button, engine::SceneObject& target, bool shown) {
  onClick(button, [target = engine::Ref<engine::SceneObject>(target), shown] {
    if (target) target->setActive(shown);
  });
}

}  // namespace content::kit
