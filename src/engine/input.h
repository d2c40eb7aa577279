#pragma once
// What the player's devices say, as data the game can read: the screen the
// interface is laid out on, and named controls that are held or not (the back
// key, ...). The window client fills it from its devices; headless runs and
// tests set the same controls.

#include <glm/vec2.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/widgets.h"

namespace engine {

class Input {
 public:
  // Pixels of the screen the widgets are laid out on; headless runs keep the reference.
  glm::vec2 screenSize = kReferenceResolution;

  // frame: the frame number the change is seen in (the world's next frame).
  void setHeld(std::string_view control, bool held, int frame) {
    Control& c = find(control);
    if (held && !c.held) c.downFrame = frame;
    c.held = held;
  }
  bool held(std::string_view control) const {
    const Control* c = lookup(control);
    return c && c->held;
  }
  // Whether the control went down in this frame.
  bool wentDown(std::string_view control, int frame) const {
    const Control* c = lookup(control);
    return c && c->held && c->downFrame == frame;
  }

 private:
  struct Control {
    std::string name;
    bool held = false;
    int downFrame = -1;
  };
  const Control* lookup(std::string_view name) const {
    for (const Control& c : controls_)
      if (c.name == name) return &c;
    return nullptr;
  }
  Control& find(std::string_view name) {
    for (Control& c : controls_)
      if (c.name == name) return c;
    return controls_.emplace_back(Control{std::string(name)});
  }
  std::vector<Control> controls_;
};

// Names of the controls the game reads.
namespace control {
inline constexpr std::string_view kBack = "back";
}

}  // namespace engine
