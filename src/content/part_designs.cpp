/*
 * Holds the machines' parts as tables of simple shapes: twenty-five designs, five in each of five
 * categories, each design a list of named primitives with place, size, colour and, where needed, a
 * rotation. partDesigns joins the five tables into one list on its first call and hands out that
 * same list afterwards. connectorLayout tells, per category, where further parts attach or shots
 * start. Its points are shared by the five designs of a category, so the shapes in a table must
 * fit those fixed points.
 */
#include "content/part_designs.h"

namespace content {

namespace {
using P = engine::Shape::Primitive;
using garage::Part;

// Palette shared by the trims.
constexpr glm::vec3 kDarkGrey{0.18f, 0.18f, 0.2f};
constexpr glm::vec3 kGunmetal{0.55f, 0.57f, 0.6f};
constexpr glm::vec3 kGlass{0.3f, 0.75f, 0.8f};
constexpr glm::vec3 kWhite{0.92f, 0.92f, 0.9f};

// Barrels and bodies lying along the machine's forward axis.
constexpr glm::vec3 kAlongZ{90, 0, 0};
// Lying across, from side to side.
constexpr glm::vec3 kAlongX{0, 0, 90};

// Left parts have negative x and right parts mirror them. The mount for the shoulder is at height
// 1.1, and each hip reaches it: Scott's body ends at 0.85 + 0.5 / 2 = 1.1 and Runner's pelvis at
// 1.0 + 0.25 / 2 = 1.125. A lower hip would leave the upper body floating.
std::vector<PartDesign> legs() {
  // Sizes apply before the rotation, so a wheel lying across carries its length in y. Scott's
  // wheels are 1.12 long, while the outer faces of the tracks are 0.4 + 0.3 / 2 = 0.55 from the
  // middle, 1.1 across, so the wheels stand out by 0.01 on each side.
  return {
      {"Runner", Part::leg,
       {{"Pelvis", P::Box, {0, 1.0f, 0}, {0.9f, 0.25f, 0.5f}, {0.45f, 0.48f, 0.52f}},
        {"LegL", P::Box, {-0.3f, 0.5f, 0}, {0.22f, 0.9f, 0.3f}, {0.45f, 0.48f, 0.52f}},
        {"LegR", P::Box, {0.3f, 0.5f, 0}, {0.22f, 0.9f, 0.3f}, {0.45f, 0.48f, 0.52f}},
        {"FootL", P::Box, {-0.3f, 0.05f, 0.1f}, {0.3f, 0.1f, 0.5f}, kDarkGrey},
        {"FootR", P::Box, {0.3f, 0.05f, 0.1f}, {0.3f, 0.1f, 0.5f}, kDarkGrey}}},
      {"Trekker", Part::leg,
       {{"Pelvis", P::Cylinder, {0, 1.0f, 0}, {0.7f, 0.3f, 0.7f}, {0.42f, 0.5f, 0.25f}},
        {"LegL", P::Cylinder, {-0.32f, 0.5f, 0}, {0.25f, 0.9f, 0.25f}, {0.42f, 0.5f, 0.25f}},
        {"LegR", P::Cylinder, {0.32f, 0.5f, 0}, {0.25f, 0.9f, 0.25f}, {0.42f, 0.5f, 0.25f}},
        {"FootL", P::Sphere, {-0.32f, 0.1f, 0}, {0.35f, 0.35f, 0.35f}, kDarkGrey},
        {"FootR", P::Sphere, {0.32f, 0.1f, 0}, {0.35f, 0.35f, 0.35f}, kDarkGrey}}},
      {"Dash", Part::leg,
       {{"Pelvis", P::Capsule, {0, 1.0f, 0}, {0.3f, 0.9f, 0.3f}, {0.75f, 0.15f, 0.12f}, kAlongX},
        {"LegL", P::Capsule, {-0.28f, 0.5f, -0.05f}, {0.16f, 1.0f, 0.16f}, {0.75f, 0.15f, 0.12f}, {-10, 0, 0}},
        {"LegR", P::Capsule, {0.28f, 0.5f, -0.05f}, {0.16f, 1.0f, 0.16f}, {0.75f, 0.15f, 0.12f}, {-10, 0, 0}},
        {"FootL", P::Box, {-0.28f, 0.04f, 0.12f}, {0.18f, 0.08f, 0.45f}, kWhite},
        {"FootR", P::Box, {0.28f, 0.04f, 0.12f}, {0.18f, 0.08f, 0.45f}, kWhite}}},
      {"Bipod", Part::leg,
       {{"Hub", P::Sphere, {0, 1.0f, 0}, {0.55f, 0.55f, 0.55f}, {0.8f, 0.7f, 0.45f}},
        {"LegL", P::Box, {-0.4f, 0.5f, 0}, {0.15f, 1.1f, 0.15f}, {0.8f, 0.7f, 0.45f}, {0, 0, -20}},
        {"LegR", P::Box, {0.4f, 0.5f, 0}, {0.15f, 1.1f, 0.15f}, {0.8f, 0.7f, 0.45f}, {0, 0, 20}},
        {"FootL", P::Cylinder, {-0.55f, 0.05f, 0}, {0.4f, 0.1f, 0.4f}, kDarkGrey},
        {"FootR", P::Cylinder, {0.55f, 0.05f, 0}, {0.4f, 0.1f, 0.4f}, kDarkGrey}}},
      {"Scott", Part::leg,
       {{"Body", P::Box, {0, 0.85f, 0}, {0.8f, 0.5f, 0.8f}, {0.15f, 0.32f, 0.2f}},
        {"TrackL", P::Box, {-0.4f, 0.3f, 0}, {0.3f, 0.6f, 1.2f}, {0.15f, 0.32f, 0.2f}},
        {"TrackR", P::Box, {0.4f, 0.3f, 0}, {0.3f, 0.6f, 1.2f}, {0.15f, 0.32f, 0.2f}},
        {"WheelFront", P::Cylinder, {0, 0.3f, 0.45f}, {0.5f, 1.12f, 0.5f}, kDarkGrey, kAlongX},
        {"WheelRear", P::Cylinder, {0, 0.3f, -0.45f}, {0.5f, 1.12f, 0.5f}, kDarkGrey, kAlongX}}},
  };
}

std::vector<PartDesign> shoulders() {
  return {
      {"Windsor", Part::shoulder,
       {{"Frame", P::Box, {0, 0.15f, 0}, {1.4f, 0.3f, 0.6f}, {0.35f, 0.45f, 0.6f}},
        {"ArmL", P::Box, {-0.75f, 0.1f, 0.05f}, {0.2f, 0.35f, 0.35f}, kGunmetal},
        {"ArmR", P::Box, {0.75f, 0.1f, 0.05f}, {0.2f, 0.35f, 0.35f}, kGunmetal}}},
      {"Hawk", Part::shoulder,
       {{"Wing", P::Box, {0, 0.12f, 0}, {1.8f, 0.15f, 0.7f}, {0.2f, 0.5f, 0.85f}},
        {"TipL", P::Box, {-0.95f, 0.2f, -0.1f}, {0.15f, 0.3f, 0.5f}, {0.95f, 0.85f, 0.2f}},
        {"TipR", P::Box, {0.95f, 0.2f, -0.1f}, {0.15f, 0.3f, 0.5f}, {0.95f, 0.85f, 0.2f}}}},
      {"Supress", Part::shoulder,
       {{"Axle", P::Cylinder, {0, 0.15f, 0}, {0.45f, 1.5f, 0.45f}, {0.9f, 0.5f, 0.1f}, kAlongX},
        {"CapL", P::Sphere, {-0.78f, 0.15f, 0.05f}, {0.4f, 0.4f, 0.4f}, kDarkGrey},
        {"CapR", P::Sphere, {0.78f, 0.15f, 0.05f}, {0.4f, 0.4f, 0.4f}, kDarkGrey}}},
      {"Count", Part::shoulder,
       {{"Core", P::Sphere, {0, 0.15f, 0}, {0.7f, 0.7f, 0.7f}, {0.45f, 0.2f, 0.6f}},
        {"ArmL", P::Box, {-0.6f, 0.15f, 0.05f}, {0.5f, 0.2f, 0.25f}, {0.45f, 0.2f, 0.6f}},
        {"ArmR", P::Box, {0.6f, 0.15f, 0.05f}, {0.5f, 0.2f, 0.25f}, {0.45f, 0.2f, 0.6f}}}},
      {"Ghilley", Part::shoulder,
       {{"Roll", P::Capsule, {0, 0.15f, 0}, {0.5f, 1.6f, 0.5f}, {0.3f, 0.38f, 0.22f}, kAlongX},
        {"PadL", P::Box, {-0.55f, 0.42f, 0}, {0.4f, 0.12f, 0.5f}, {0.4f, 0.3f, 0.18f}},
        {"PadR", P::Box, {0.55f, 0.42f, 0}, {0.4f, 0.12f, 0.5f}, {0.4f, 0.3f, 0.18f}}}},
  };
}

// The machine faces positive z. ShotOrigin is at z 0.6, and the noses stay at or behind that, such
// as Hull's at 1.1 / 2 = 0.55. Epoch's visor is sunk into the cabin: it spans 0.435 to 0.485 while
// the cabin ends at 0.45, so 0.035 of it shows.
std::vector<PartDesign> cockpits() {
  return {
      {"Copter", Part::cockpit,
       {{"Canopy", P::Sphere, {0, 0.3f, 0.1f}, {0.8f, 0.7f, 0.9f}, kGlass},
        {"Base", P::Cylinder, {0, 0.05f, 0}, {0.7f, 0.1f, 0.7f}, kGunmetal}}},
      {"Epoch", Part::cockpit,
       {{"Cabin", P::Box, {0, 0.3f, 0}, {0.8f, 0.55f, 0.9f}, kWhite},
        {"Visor", P::Box, {0, 0.35f, 0.46f}, {0.6f, 0.15f, 0.05f}, kDarkGrey}}},
      {"Salamander", Part::cockpit,
       {{"Body", P::Capsule, {0, 0.3f, 0.05f}, {0.6f, 1.1f, 0.6f}, {0.85f, 0.3f, 0.1f}, kAlongZ},
        {"Eye", P::Sphere, {0, 0.45f, 0.5f}, {0.2f, 0.2f, 0.2f}, {1.0f, 0.9f, 0.2f}}}},
      {"Echo", Part::cockpit,
       {{"Drum", P::Cylinder, {0, 0.3f, 0}, {0.85f, 0.6f, 0.85f}, {0.7f, 0.72f, 0.75f}},
        {"Antenna", P::Cylinder, {0.2f, 0.85f, -0.2f}, {0.05f, 0.5f, 0.05f}, {0.85f, 0.1f, 0.1f}}}},
      {"Hull", Part::cockpit,
       {{"Hull", P::Box, {0, 0.25f, 0}, {0.9f, 0.45f, 1.1f}, {0.15f, 0.2f, 0.4f}},
        {"Dome", P::Sphere, {0, 0.5f, 0.1f}, {0.5f, 0.3f, 0.5f}, kGlass}}},
  };
}

// The origin is the point the gun hangs from, and the muzzle is at z 1.0. No barrel passes it:
// Flash ends at 0.7 + 0.6 / 2 = 1.0 and Shock Wave at 0.7 + 0.5 / 2 = 0.95. With a longer barrel
// the muzzle point would lie inside it.
std::vector<PartDesign> weapons() {
  return {
      {"Flash", Part::weapon,
       {{"Body", P::Box, {0, 0, 0.2f}, {0.25f, 0.25f, 0.6f}, {0.95f, 0.8f, 0.2f}},
        {"Barrel", P::Cylinder, {0, 0, 0.7f}, {0.12f, 0.6f, 0.12f}, kGunmetal, kAlongZ}}},
      {"Sandstorm", Part::weapon,
       {{"Body", P::Box, {0, 0, 0.25f}, {0.3f, 0.35f, 0.7f}, {0.75f, 0.6f, 0.35f}},
        {"BarrelL", P::Cylinder, {-0.07f, 0, 0.75f}, {0.09f, 0.5f, 0.09f}, kDarkGrey, kAlongZ},
        {"BarrelR", P::Cylinder, {0.07f, 0, 0.75f}, {0.09f, 0.5f, 0.09f}, kDarkGrey, kAlongZ}}},
      {"Ocean Wave", Part::weapon,
       {{"Body", P::Capsule, {0, 0, 0.45f}, {0.3f, 1.0f, 0.3f}, {0.1f, 0.4f, 0.7f}, kAlongZ},
        {"Ring", P::Cylinder, {0, 0, 0.9f}, {0.35f, 0.08f, 0.35f}, kWhite, kAlongZ}}},
      {"Shock Wave", Part::weapon,
       {{"Coil", P::Sphere, {0, 0, 0.25f}, {0.45f, 0.45f, 0.45f}, {0.55f, 0.3f, 0.95f}},
        {"Emitter", P::Cylinder, {0, 0, 0.7f}, {0.2f, 0.5f, 0.2f}, {0.3f, 0.95f, 0.95f}, kAlongZ}}},
      {"Ten Sun", Part::weapon,
       {{"Body", P::Box, {0, 0, 0.3f}, {0.5f, 0.2f, 0.6f}, {0.95f, 0.65f, 0.1f}},
        {"Barrel", P::Cylinder, {0, 0, 0.8f}, {0.16f, 0.4f, 0.16f}, kGunmetal, kAlongZ},
        {"Sun", P::Sphere, {0, 0.15f, 0.3f}, {0.22f, 0.22f, 0.22f}, {1.0f, 0.45f, 0.1f}}}},
  };
}

// Every shape lies at negative z, so a back stays behind its mount: the front of Square Box is at
// -0.3 + 0.55 / 2 = -0.025.
std::vector<PartDesign> backs() {
  return {
      {"Lunch Box", Part::back,
       {{"Box", P::Box, {0, 0.2f, -0.25f}, {0.7f, 0.5f, 0.4f}, {0.7f, 0.2f, 0.2f}},
        {"Handle", P::Box, {0, 0.5f, -0.25f}, {0.3f, 0.08f, 0.08f}, kGunmetal}}},
      {"Square Box", Part::back, {{"Cube", P::Box, {0, 0.25f, -0.3f}, {0.55f, 0.55f, 0.55f}, {0.5f, 0.5f, 0.5f}}}},
      {"Equalizer", Part::back,
       {{"TankL", P::Cylinder, {-0.18f, 0.3f, -0.25f}, {0.25f, 0.7f, 0.25f}, {0.2f, 0.6f, 0.5f}},
        {"TankR", P::Cylinder, {0.18f, 0.3f, -0.25f}, {0.25f, 0.7f, 0.25f}, {0.2f, 0.6f, 0.5f}}}},
      {"PowerCase", Part::back,
       {{"Case", P::Box, {0, 0.2f, -0.25f}, {0.6f, 0.45f, 0.35f}, {0.12f, 0.12f, 0.14f}},
        {"Core", P::Sphere, {0, 0.25f, -0.45f}, {0.25f, 0.25f, 0.25f}, {0.3f, 1.0f, 0.3f}}}},
      {"Heat", Part::back,
       {{"Burner", P::Capsule, {0, 0.35f, -0.25f}, {0.35f, 0.8f, 0.35f}, {0.95f, 0.35f, 0.1f}},
        {"FinL", P::Box, {-0.25f, 0.3f, -0.3f}, {0.05f, 0.4f, 0.3f}, kDarkGrey},
        {"FinR", P::Box, {0.25f, 0.3f, -0.3f}, {0.05f, 0.4f, 0.3f}, kDarkGrey}}},
  };
}

std::vector<PartDesign> allDesigns() {
  std::vector<PartDesign> all;
  // The elements of an initializer list are const, so category is taken by value: the copy can be
  // changed, and the moves below take over its contents. With a reference they would silently turn
  // into copies.
  for (auto category : {legs(), shoulders(), cockpits(), weapons(), backs()})
    for (auto& design : category) all.push_back(std::move(design));
  return all;
}
}  // namespace

const std::vector<PartDesign>& partDesigns() {
  // Built on the first call and kept until the program ends, so references into the list stay
  // valid; nothing changes it afterwards.
  static const std::vector<PartDesign> designs = allDesigns();
  return designs;
}

// Offsets add up along the chain. With unrotated and unscaled parts the cockpit stands at 1.1 +
// 0.35 = 1.45 and the back at 1.45 + 0.15 = 1.6, 0.45 behind the middle.
const std::vector<ConnectorPoint>& connectorLayout(garage::Part category) {
  // The shoulder sits on the hip; the weapons hang from its sides, slightly
  // forward; the back rides behind the cockpit, the third gun in front of it.
  static const std::vector<ConnectorPoint> leg = {{"ShoulderMount", {0, 1.1f, 0}}};
  static const std::vector<ConnectorPoint> shoulder = {{"CockpitMount", {0, 0.35f, 0}},
                                                       {"WeaponMountL", {-0.8f, 0.15f, 0.1f}},
                                                       {"WeaponMountR", {0.8f, 0.15f, 0.1f}}};
  static const std::vector<ConnectorPoint> cockpit = {{"BackMount", {0, 0.15f, -0.45f}},
                                                      {"ShotOrigin", {0, 0.2f, 0.6f}}};
  static const std::vector<ConnectorPoint> weapon = {{"Muzzle", {0, 0, 1.0f}}};
  // Nothing attaches to a back, so a loop over its points runs zero times.
  static const std::vector<ConnectorPoint> back = {};
  switch (category) {
    case Part::leg: return leg;
    case Part::shoulder: return shoulder;
    case Part::cockpit: return cockpit;
    case Part::weapon: return weapon;
    // Backs leave the switch for the return below, which also gives a value outside the listed
    // categories a valid, empty result.
    case Part::back: break;
  }
  return back;
}

}  // namespace content
