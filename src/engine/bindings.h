#pragma once
// What a scene wires between its controls ("this button closes that panel"),
// kept on a scene object so every link ends with the object that holds it.

#include <vector>

#include "engine/event.h"
#include "engine/object.h"

namespace engine {

class Bindings : public Component {
 public:
  void hold(Subscription link) { links_.push_back(std::move(link)); }
  void onDestroyed() override { links_.clear(); }

 private:
  std::vector<Subscription> links_;
};

// Keeps `link` for as long as `holder` lives.
inline void bind(SceneObject& holder, Subscription link) {
  Bindings* bindings = holder.component<Bindings>();
  if (!bindings) bindings = &holder.addComponent<Bindings>();
  bindings->hold(std::move(link));
}

}  // namespace engine
