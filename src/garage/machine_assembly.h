#pragma once
// Building a machine from its part index tuple: the chain of attachments that
// both the unit's TorvaneBuilder and the garage preview put together. Every
// peer builds every machine itself, so the result depends on nothing but the
// tuple and the template lists; no geometry travels over the network.

#include <array>

#include "engine/object.h"
#include "garage/part.h"
#include "garage/part_lists.h"

namespace garage {

// What a build made. Each part is a child of the connector it hangs on and
// the leg is a child of the mount, so destroying the leg removes the machine.
struct Assembly {
  engine::Ref<engine::SceneObject> leg, shoulder, cockpit, back;
  std::array<engine::Ref<engine::SceneObject>, 2> weapons;

  // The points a unit needs, set only when the whole machine was built.
  engine::Ref<engine::SceneObject> turret;                 // leg slot 0: pivot of the upper body
  std::array<engine::Ref<engine::SceneObject>, 3> shotPos;  // weapon 1 muzzle, weapon 2 muzzle, cockpit slot 1
  engine::Ref<engine::SceneObject> cameraTarget;           // leg slot 0 as well
  bool complete = false;
};

// Builds the tuple's machine on mount: leg on the mount, shoulder on leg slot
// 0, cockpit on shoulder slot 0, back on cockpit slot 0, then the weapon twice,
// on shoulder slots 1 and 2. Each part starts at its mount's world placement
// and follows it from then on. An index outside its list or a missing slot
// is logged as an error and stops the build at that part; the parts attached
// before it stay, and the unit's points stay unset.
Assembly buildMachine(const PartLists& lists, engine::Transform& mount, const PartTuple& parts);

}  // namespace garage
