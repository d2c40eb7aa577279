/*
 * Assembles a machine by placing one part, looking up a connector slot on it and placing the next
 * part there. MachineBuild supplies the two steps, place and slot, and buildMachine chains them in
 * attachment order. Both steps take a null from the step before and return null without logging,
 * so a failure between leg and back passes down the chain and is reported once, where it arose.
 * The parts made so far are recorded along the way, and the unit's points are filled in last.
 */
#include "garage/machine_assembly.h"

#include <string>

#include "engine/world.h"
#include "garage/part_connector.h"

namespace garage {

namespace {

// One build on one mount; every failure is reported through the mount's world log.
class MachineBuild {
 public:
  // Holds references to the lists and the world, so a build must not outlive them; buildMachine
  // keeps it as a local.
  MachineBuild(const PartLists& lists, engine::Transform& mount)
      : lists_(lists), world_(mount.sceneObject().world()) {}

  // The category's template at index, placed on mount; null when it cannot be.
  engine::SceneObject* place(Part part, int index, engine::Transform* mount) {
    // A null mount means an earlier step has already failed and logged the reason.
    if (!mount) return nullptr;
    const TemplateList& list = lists_.list(part);
    // The lower bound matters as well, since parsePartIndex accepts "-1" as a number. With a list
    // of 5 templates, 0 to 4 pass.
    if (index < 0 || index >= static_cast<int>(list.size())) {
      fail(std::string(partName(part)) + " index " + std::to_string(index) + " is outside its list of " +
           std::to_string(list.size()) + " templates");
      return nullptr;
    }
    engine::SceneObject* original = list[static_cast<size_t>(index)].get();
    if (!original) {
      fail(std::string(partName(part)) + " template " + std::to_string(index) + " is missing");
      return nullptr;
    }
    return &world_.instantiate(*original, mount->position(), mount->rotation(), mount);
  }

  // A connector slot of a placed part; null when the part or the slot is missing.
  engine::Transform* slot(engine::SceneObject* part, int index) {
    if (!part) return nullptr;
    auto* connectors = part->component<PartConnector>();
    engine::Transform* point = connectors ? connectors->slot(index) : nullptr;
    // A part with no PartConnector and a part with too few slots end in this same message.
    if (!point) fail(part->name() + " has no connector slot " + std::to_string(index));
    return point;
  }

 private:
  void fail(const std::string& why) { world_.log().error("TorvaneBuilder: " + why); }

  const PartLists& lists_;
  engine::World& world_;
};

engine::Ref<engine::SceneObject> objectOf(engine::Transform* point) {
  return point ? engine::Ref<engine::SceneObject>(point->sceneObject()) : engine::Ref<engine::SceneObject>();
}

}  // namespace

Assembly buildMachine(const PartLists& lists, engine::Transform& mount, const PartTuple& parts) {
  MachineBuild build(lists, mount);
  Assembly made;
  engine::SceneObject* leg = build.place(Part::leg, parts.leg(), &mount);
  made.leg = leg;
  // The pivot is kept because it serves three uses: mount of the shoulder, turret and camera
  // target.
  engine::Transform* pivot = build.slot(leg, kLegShoulderMount);
  engine::SceneObject* shoulder = build.place(Part::shoulder, parts.shoulder(), pivot);
  made.shoulder = shoulder;
  engine::SceneObject* cockpit = build.place(Part::cockpit, parts.cockpit(), build.slot(shoulder, kShoulderCockpitMount));
  made.cockpit = cockpit;
  made.back = build.place(Part::back, parts.back(), build.slot(cockpit, kCockpitBackMount));
  // This one test covers the leg, shoulder and cockpit too, because the back cannot be placed when
  // any of them is missing.
  if (!made.back) return made;
  // The weapon index picks a pair: every machine carries two identical weapons.
  const int weaponMounts[2] = {kShoulderFirstWeaponMount, kShoulderSecondWeaponMount};
  for (int copy = 0; copy < 2; ++copy) {
    made.weapons[copy] = build.place(Part::weapon, parts.weapon(), build.slot(shoulder, weaponMounts[copy]));
    // If the second weapon fails, the first stays attached and recorded, but complete remains
    // false.
    if (!made.weapons[copy]) return made;
  }

  // All three slots are looked up before the test below, so each missing one is logged in the same
  // build.
  engine::Transform* muzzle0 = build.slot(made.weapons[0].get(), kWeaponMuzzle);
  engine::Transform* muzzle1 = build.slot(made.weapons[1].get(), kWeaponMuzzle);
  engine::Transform* third = build.slot(cockpit, kCockpitShotOrigin);
  // The points are set together or not at all, so a caller can rely on complete instead of testing
  // each one.
  if (!muzzle0 || !muzzle1 || !third) return made;
  made.turret = objectOf(pivot);
  made.shotPos = {objectOf(muzzle0), objectOf(muzzle1), objectOf(third)};
  made.cameraTarget = objectOf(pivot);
  made.complete = true;
  return made;
}

}  // namespace garage
