#pragma once
// The garage preview: one machine on a turntable, rebuilt for every part
// choice the garage shows and turned every frame by the two scrolling panels
// of the garage, so dragging the part lists spins the machine.

#include <vector>

#include "engine/object.h"
#include "garage/part_lists.h"

namespace garage {

class CreateTorvane : public engine::Behaviour, public PartLists {
 public:
  // Degrees of yaw per unit of panel offset; dragging right turns the machine left.
  static constexpr float kYawPerPanelUnit = -0.75f;

  // The preview that woke last in the current world, or null.
  static CreateTorvane* GetInstance();

  // The two panels whose horizontal positions turn the preview.
  std::vector<engine::Ref<engine::SceneObject>> content;
  // Root (the leg) of the machine shown now; empty at first.
  engine::Ref<engine::SceneObject> createdTorvane;

  // Replaces the machine shown so far with the tuple's machine.
  void Create(int leg, int shoulder, int cockpit, int weapon, int back);
  void Create(const PartTuple& parts);

  // The preview's yaw in degrees for the panels' current positions.
  float turntableYaw() const;

  void onWake() override;
  void onFrame() override;

  struct Statics {
    engine::Ref<CreateTorvane> instance;
  };

 private:
  bool hasPanels() const;
  void removeShownMachine();
};

}  // namespace garage
