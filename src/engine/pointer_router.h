#pragma once
// Our own pointer event system: a pointer (the mouse, a finger, or a control
// that the keyboard drives) that goes down on a screen widget holds it until
// it comes up, and the widget hears the press, every move and the release.
// Several pointers may hold widgets at once, so two fingers can steer and
// fire together. One router per world (world statics).

#include <glm/vec2.hpp>
#include <vector>

#include "engine/widgets.h"

namespace engine {

class World;

class PointerRouter {
 public:
  // Screen pointers in pixels; the widget under a press is found on the
  // world's screen layout.
  void down(World& world, int pointer, glm::vec2 pixel);
  void move(World& world, int pointer, glm::vec2 pixel);
  void up(World& world, int pointer, glm::vec2 pixel);

  // Holds a given widget as a finger at an offset from its centre (interface
  // units) would: for the keyboard and game controller mappings.
  void holdWidget(int pointer, Widget& widget, glm::vec2 offset);
  void dragHeld(int pointer, glm::vec2 offset);
  void release(int pointer);

  bool holding(int pointer) const { return findHold(pointer) != nullptr; }
  Widget* heldBy(int pointer) const;

  // The topmost shown screen widget under the pixel that takes pointers, or null.
  static Widget* widgetAt(World& world, glm::vec2 pixel);

 private:
  struct Hold {
    int pointer;
    Ref<Widget> widget;
    glm::vec2 offset;  // interface units from the widget's centre
  };
  const Hold* findHold(int pointer) const;
  Hold* findHold(int pointer);
  void forget(int pointer);
  std::vector<Hold> holds_;
};

}  // namespace engine
