#include "engine/input.h"

#include <algorithm>

namespace engine {

void Input::press(const std::string& key) {
  if (held_.insert(key).second) pendingDown_.insert(key);
}

void Input::release(const std::string& key) { held_.erase(key); }

void Input::setAxis(const std::string& name, float value) { axes_[name] = std::clamp(value, -1.0f, 1.0f); }

float Input::axis(std::string_view name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0f : it->second;
}

// Runs before the frame's behaviours: the presses since the last frame become this frame's.
void Input::beforeFrame() {
  downThisFrame_ = std::move(pendingDown_);
  pendingDown_.clear();
}

Input& input() { return World::currentOrDie().system<Input>(); }

}  // namespace engine
