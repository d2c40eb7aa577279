#pragma once
// The attachment points of one part, on the root of its template. What each
// slot holds depends on the category:
//   leg       0: mount of the shoulder, also the turret pivot and camera target
//   shoulder  0: mount of the cockpit   1, 2: mounts of the two weapon copies
//   cockpit   0: mount of the back      1: third shot origin
//   weapon    0: shot origin (muzzle)
//   back      none; a back needs no connector at all

#include <vector>

#include "engine/object.h"

namespace garage {

class PartConnector : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SceneObject>> connector;

  // The slot's transform, or null when the slot does not exist or its object is gone.
  engine::Transform* slot(int index) const {
    if (index < 0 || index >= static_cast<int>(connector.size())) return nullptr;
    engine::SceneObject* point = connector[static_cast<size_t>(index)].get();
    return point ? &point->transform() : nullptr;
  }
};

// Slots that assembly reads, by what they are for.
constexpr int kLegShoulderMount = 0;
constexpr int kShoulderCockpitMount = 0;
constexpr int kShoulderFirstWeaponMount = 1;
constexpr int kShoulderSecondWeaponMount = 2;
constexpr int kCockpitBackMount = 0;
constexpr int kCockpitShotOrigin = 1;
constexpr int kWeaponMuzzle = 0;

}  // namespace garage
