#pragma once
// Lays the shown widgets among its object's children one after another, in
// the order they were built, so entries that hide themselves (locked
// upgrades, parts not yet available) leave no gap in a list. Hidden children
// keep their places and are passed over.

#include <glm/vec2.hpp>
#include <optional>

#include "engine/world.h"

namespace frontend {

class UIPackedList : public engine::Behaviour {
 public:
  glm::vec2 first{0};  // rectangle offset of the first shown entry
  glm::vec2 step{0};   // from one shown entry to the next
  // Where entries that have a rectangle of their own for upright screens
  // stand there; as held flat when not given.
  std::optional<glm::vec2> portraitFirst, portraitStep;

  // Late, so entries that decided this frame whether they show are laid out in the same frame.
  void onLateFrame() override;
};

}  // namespace frontend
