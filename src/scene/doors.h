/*
 * Entering and leaving the trigger both go through setOpen, which passes the state to the object's
 * own Animator as a boolean parameter.
 */
#pragma once
// Doors that open while anything stands in their trigger.

#include "engine/animator.h"
#include "engine/world.h"

namespace scene {

class Doors : public engine::Behaviour {
 public:
  static constexpr const char* kOpenParameter = "itsopen";

  engine::Ref<engine::Animator> anim;

  void onStart() override { anim = engine::Ref<engine::Animator>(sceneObject().component<engine::Animator>()); }
  void onTriggerEntered(physics::Collider&) override { setOpen(true); }
  void onTriggerLeft(physics::Collider&) override { setOpen(false); }

 private:
  void setOpen(bool open) {
    // Without an Animator, or before onStart has looked it up, a trigger event changes nothing.
    if (anim) anim->setBool(kOpenParameter, open);
  }
};

}  // namespace scene
