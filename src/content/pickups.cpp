#include "content/pickups.h"

#include <cmath>

#include "engine/particles.h"
#include "engine/shape.h"
#include "net/net_view.h"
#include "physics/collider.h"
#include "physics/layers.h"
#include "physics/physics_world.h"
#include "physics/rigidbody.h"
#include "pickups/object_spawner.h"
#include "pickups/orb_judge.h"
#include "scene/pool.h"
#include "pickups/powerup_level.h"
#include "pickups/powerups.h"
#include "scene/particle_color.h"
#include "scene/rotate.h"

namespace content {

namespace {
constexpr float kReach = 1.0f;        // radius of a power-up's trigger
constexpr float kOrbReach = 0.6f;
constexpr float kHover = 1.0f;        // power-ups float at a unit's middle
constexpr float kRingRadius = 5.7f;   // where the routes between the seats pass the central block
constexpr float kFirstAngle = 15.0f;  // degrees; one spawner every 30
constexpr float kSpin = 120.0f;       // degrees per second, so a power-up catches the eye
const char* const kUseClip = "pickup";
const char* const kOrbClip = "orb";

// A scattered orb: heavy enough that a death's blast throws it a few units,
// a solid sphere that lands and rests, and a box that meets units once it
// has settled. Higher tiers are bigger and warmer.
constexpr float kOrbMass = 6;
constexpr float kOrbDrag = 0.5f;
constexpr float kOrbAngularDrag = 2;
constexpr float kOrbRadius = 0.15f;
constexpr float kOrbGrowth = 0.03f;  // more radius per tier
constexpr float kOrbReachBox = 1.2f;
constexpr int kOrbPreloadTiers = 3;
constexpr int kOrbPreload = 48;

glm::vec4 orbColour(int tier) {
  float warm = static_cast<float>(tier) / static_cast<float>(kOrbTiers - 1);
  return {0.4f + 0.6f * warm, 1 - 0.6f * warm, 0.5f - 0.4f * warm, 1};
}

void buildOrb(engine::World& world, engine::SceneObject& root, int tier) {
  root.setLayer(physics::kIgnoreRaycastLayer);  // never in the way of a line of sight or a shot
  auto& body = root.addComponent<physics::Rigidbody>();
  body.setMass(kOrbMass);
  body.setDrag(kOrbDrag);
  body.setAngularDrag(kOrbAngularDrag);
  float radius = kOrbRadius + kOrbGrowth * static_cast<float>(tier);
  auto& sphere = root.addComponent<physics::SphereCollider>();
  sphere.radius = radius;
  auto& box = root.addComponent<physics::BoxCollider>();
  box.size = glm::vec3(kOrbReachBox);
  box.isTrigger = true;
  box.setEnabled(false);  // on once the orb has settled
  engine::SceneObject& look = world.createObject("Look", &root.transform());
  look.addComponent<engine::Shape>(engine::Shape::Primitive::Sphere, glm::vec3(2 * radius), orbColour(tier));
  auto& orb = root.addComponent<pickups::PowerupLevel>();
  orb.amount = 1 << tier;
  orb.rb = engine::Ref<physics::Rigidbody>(body);
  orb.sphCol = engine::Ref<physics::SphereCollider>(sphere);
  orb.boxCol = engine::Ref<physics::BoxCollider>(box);
  orb.useClip = {kOrbClip};
}

// Trigger and look of every power-up; `T` says what it grants.
template <class T>
T& powerup(engine::World& world, engine::SceneObject& root, glm::vec4 colour, float reach = kReach) {
  root.setLayer(physics::kIgnoreRaycastLayer);  // never in the way of a line of sight
  auto& sense = root.addComponent<physics::SphereCollider>();
  sense.isTrigger = true;
  sense.radius = reach;
  sense.center = {0, kHover, 0};
  engine::SceneObject& look = world.createObject("Look", &root.transform());
  look.transform().setLocalPosition({0, kHover, 0});
  look.addComponent<engine::Shape>(engine::Shape::Primitive::Box, glm::vec3(0.7f), colour);
  look.addComponent<scene::Rotate>().rotSpeed = kSpin;
  // A faint glow in the power-up's own colour.
  engine::SceneObject& glow = world.createObject("Glow", &look.transform());
  auto& particles = glow.addComponent<engine::ParticleSystem>();
  particles.main.loop = true;
  particles.main.startColor.a = 0.4f;
  auto& tint = root.addComponent<scene::ParticleColor>();
  tint.particles.emplace_back(particles);
  tint.SetColor(colour);
  return root.addComponent<T>();
}

struct Spot {
  std::vector<std::string> templates;
  int respawnTime;
};

// Alternating around the ring so that no kind bunches up.
const Spot kSpots[] = {
    {{kHealthPickup}, 20},   {{kShieldPickup}, 20}, {{kAmmoPickups[0], kAmmoPickups[1]}, 15}, {{kSpawnerOrb}, 10},
    {{kHealthPickup}, 20},   {{kShieldPickup}, 20}, {{kAmmoPickups[0], kAmmoPickups[1]}, 15}, {{kHealthPickup}, 20},
    {{kShieldPickup}, 20},   {{kAmmoPickups[0], kAmmoPickups[1]}, 15}, {{kSpawnerOrb}, 10},
};
}  // namespace

void registerPickupTemplates(engine::World& world) {
  world.registerTemplate(kHealthPickup, [&world](engine::SceneObject& root) {
    powerup<pickups::PowerupHealth>(world, root, {0.9f, 0.2f, 0.2f, 1}).useClip = {kUseClip};
  });
  world.registerTemplate(kShieldPickup, [&world](engine::SceneObject& root) {
    powerup<pickups::PowerupShield>(world, root, {0.2f, 0.5f, 1, 1}).useClip = {kUseClip};
  });
  for (int i = 0; i < 2; ++i) {
    world.registerTemplate(kAmmoPickups[i], [&world, i](engine::SceneObject& root) {
      auto& ammo = powerup<pickups::PowerupBullet>(world, root, {1, 0.8f, 0.1f + 0.4f * static_cast<float>(i), 1});
      ammo.bulletIndex = i + 1;
      ammo.useClip = {kUseClip};
    });
  }
  world.registerTemplate(kSpawnerOrb, [&world](engine::SceneObject& root) {
    auto& orb = powerup<pickups::PowerupLevel>(world, root, {0.6f, 1, 0.4f, 1}, kOrbReach);
    orb.sphCol = engine::Ref<physics::SphereCollider>(root.component<physics::SphereCollider>());
    orb.useClip = {kOrbClip};
  });
  for (int tier = 0; tier < kOrbTiers; ++tier)
    world.registerTemplate(orbTemplate(tier), [&world, tier](engine::SceneObject& root) { buildOrb(world, root, tier); });
}

std::string orbTemplate(int tier) { return "Orb " + std::to_string(1 << tier); }

void buildOrbPools(engine::World& world) {
  world.system<physics::PhysicsWorld>().ignoreLayerCollision(physics::kIgnoreRaycastLayer,
                                                             physics::kIgnoreRaycastLayer);
  for (int tier = 0; tier < kOrbPreloadTiers; ++tier) {
    auto& pool = world.createObject("Pool " + orbTemplate(tier)).addComponent<scene::Pool>();
    pool.template_ = engine::Ref<engine::SceneObject>(world.templateObject(orbTemplate(tier)));
    pool.preLoad = kOrbPreload;
  }
  engine::SceneObject& judge = world.createObject("Orb Judge");
  judge.addComponent<net::NetView>().setSceneViewId(kOrbJudgeViewId);
  judge.addComponent<pickups::OrbJudge>();
}

void buildPickupSpawners(engine::World& world) {
  engine::SceneObject& holder = world.createObject("Pickup Spawners");
  int n = 0;
  for (const Spot& spot : kSpots) {
    float angle = glm::radians(kFirstAngle + 30.0f * static_cast<float>(n));
    engine::SceneObject& o = world.createObject("Spawner " + std::to_string(n), &holder.transform());
    o.transform().setPosition({kRingRadius * std::sin(angle), 0, kRingRadius * std::cos(angle)});
    o.addComponent<net::NetView>().setSceneViewId(kFirstSpawnerViewId + n);
    auto& spawner = o.addComponent<pickups::ObjectSpawner>();
    for (const std::string& name : spot.templates)
      spawner.templates.emplace_back(world.templateObject(name));
    spawner.respawn = true;
    spawner.respawnTime = spot.respawnTime;
    ++n;
  }
}

}  // namespace content
