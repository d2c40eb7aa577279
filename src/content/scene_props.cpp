/*
 * Builds the scenery of two places: the hangar, with its walker, door, camera and moving displays,
 * and the decorations of the arena. Objects are put together from shapes and scene components; the
 * code here only sets their starting values and leaves the motion to those components. The walker
 * is built before the hangar camera, which takes it as its target.
 */
#include "content/scene_props.h"

#include "engine/animator.h"
#include "engine/camera.h"
#include "engine/particles.h"
#include "engine/shape.h"
#include "physics/character_mover.h"
#include "physics/collider.h"
#include "scene/controller.h"
#include "scene/cycle_moving.h"
#include "scene/doors.h"
#include "scene/freeze_particle.h"
#include "scene/move_animation.h"
#include "scene/rotate.h"
#include "scene/top_down_camera.h"

namespace content {

namespace {
const glm::vec4 kSteel{0.55f, 0.57f, 0.6f, 1};
const glm::vec4 kWarning{0.95f, 0.7f, 0.1f, 1};
const glm::vec4 kHangarFloor{0.12f, 0.13f, 0.15f, 1};

// The position is set in world space even when there is a parent. The door panel therefore passes
// the door's own {0, 1.5, 8} and lands on its centre, not at twice that offset. Only a shape is
// added, so a prop has no collider unless the caller adds one.
engine::SceneObject& prop(engine::World& world, const std::string& name, glm::vec3 at, engine::Shape::Primitive shape,
                          glm::vec3 size, glm::vec4 colour, engine::Transform* parent = nullptr) {
  engine::SceneObject& o = world.createObject(name, parent);
  o.transform().setPosition(at);
  o.addComponent<engine::Shape>(shape, size, colour);
  return o;
}

engine::SceneObject& buildMechanic(engine::World& world) {
  engine::SceneObject& walker = prop(world, "Mechanic", {0, 0.5f, 0}, engine::Shape::Primitive::Capsule, {0.8f, 1.8f, 0.8f},
                                     {0.3f, 0.45f, 0.8f, 1});
  auto& mover = walker.addComponent<physics::CharacterMover>();
  mover.radius = 0.4f;
  mover.height = 1.8f;
  // Half the height of 1.8, which puts the mover's foot at the object's origin.
  mover.center = {0, 0.9f, 0};
  walker.addComponent<engine::Animator>();
  walker.addComponent<scene::Controller>();
  walker.addComponent<scene::MoveAnimation>().animSpeedFactor = 3;
  return walker;
}

void buildHangarDoor(engine::World& world) {
  engine::SceneObject& door = world.createObject("Hangar Door");
  door.transform().setPosition({0, 1.5f, 8});
  auto& sense = door.addComponent<physics::BoxCollider>();
  // Centred on z = 8, the trigger reaches from 6.5 to 9.5 while the panel fills only 7.9 to 8.1,
  // so a walker is sensed 1.4 before touching it on either side.
  sense.size = {4, 3, 3};
  sense.isTrigger = true;
  door.addComponent<engine::Animator>();
  door.addComponent<scene::Doors>();
  prop(world, "Door Panel", {0, 1.5f, 8}, engine::Shape::Primitive::Box, {4, 3, 0.2f}, kWarning, &door.transform());
}

// The rig glides after the walker; its camera looks down from above and behind.
void buildHangarCamera(engine::World& world, engine::SceneObject& walker) {
  engine::SceneObject& rig = world.createObject("Hangar Camera");
  auto& follow = rig.addComponent<scene::TopDpwnCamera>();
  follow.cam_target = engine::Ref<engine::SceneObject>(walker);
  engine::SceneObject& lens = world.createObject("Lens", &rig.transform());
  lens.transform().setLocalPosition({0, 12, -8});
  // Aimed once, while the rig still stands at the origin, so the lens looks at the rig's own
  // position. As a child it keeps this offset and tilt when the rig moves.
  lens.transform().lookAt({0, 0, 0});
  lens.addComponent<engine::Camera>();
}

void buildSparks(engine::World& world) {
  engine::SceneObject& sparks = world.createObject("Welding Sparks");
  sparks.transform().setPosition({-3, 1, 4});
  auto& system = sparks.addComponent<engine::ParticleSystem>();
  system.main.loop = true;
  system.main.startColor = {1, 0.6f, 0.2f, 1};
  // Started here explicitly, before the freezing component gets its reference to the system.
  system.play();
  auto& freeze = sparks.addComponent<scene::freezeParticle>();
  freeze.freezeAt = 0.8f;
  freeze.particle = engine::Ref<engine::ParticleSystem>(system);
}
}  // namespace

void buildHangar(engine::World& world) {
  engine::SceneObject& floor = world.createObject("Hangar Floor");
  // The slab is 1 thick, so a centre at -0.5 puts its top at y = 0. It reaches 12 to each side,
  // which keeps the door at z = 8 on it.
  floor.transform().setPosition({0, -0.5f, 0});
  floor.addComponent<physics::BoxCollider>().size = {24, 1, 24};
  floor.addComponent<engine::Shape>(engine::Shape::Primitive::Box, glm::vec3(24, 1, 24), kHangarFloor);
  engine::SceneObject& walker = buildMechanic(world);
  buildHangarDoor(world);
  buildHangarCamera(world, walker);
  // At 0.2 thick and centred at 0.1, the turntable rests on the floor.
  prop(world, "Display Turntable", {-5, 0.1f, 2}, engine::Shape::Primitive::Cylinder, {4, 0.2f, 4}, kSteel)
      .addComponent<scene::Rotate>()
      .rotSpeed = 20;
  auto& lift = prop(world, "Parts Lift", {5, 0, 2}, engine::Shape::Primitive::Box, {3, 0.3f, 3}, kWarning)
                   .addComponent<scene::Cycle_moving>();
  lift.range = 1.5f;
  lift.movSpeed = 0.8f;
  lift.Phase = 30;
  buildSparks(world);
}

// Decoration only: no colliders, so neither the fight nor the navigation mesh sees them.
void buildArenaProps(engine::World& world) {
  // One beacon for each sign of x and z. The counter rises before it is used, so the names run
  // from "Beacon 1" to "Beacon 4".
  const glm::vec3 corners[] = {{15, 3.4f, 15}, {-15, 3.4f, 15}, {15, 3.4f, -15}, {-15, 3.4f, -15}};
  int n = 0;
  for (glm::vec3 at : corners)
    prop(world, "Beacon " + std::to_string(++n), at, engine::Shape::Primitive::Box, {1.2f, 0.3f, 0.3f}, kWarning)
        .addComponent<scene::Rotate>()
        .rotSpeed = 90;
  auto& lamp = prop(world, "Floating Lamp", {0, 6, 0}, engine::Shape::Primitive::Sphere, glm::vec3(1), {1, 1, 0.8f, 1})
                   .addComponent<scene::Cycle_moving>();
  lamp.range = 1;
  lamp.movSpeed = 0.5f;
  lamp.Phase = 50;
}

}  // namespace content
