#include "content/pickups.h"

#include <cmath>

#include "engine/particles.h"
#include "engine/shape.h"
#include "net/net_view.h"
#include "physics/collider.h"
#include "physics/layers.h"
#include "pickups/object_spawner.h"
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
    powerup<pickups::PowerupHealth>(world, root, {0.9f, 0.2f, 0.2f, 1}).useClip = kUseClip;
  });
  world.registerTemplate(kShieldPickup, [&world](engine::SceneObject& root) {
    powerup<pickups::PowerupShield>(world, root, {0.2f, 0.5f, 1, 1}).useClip = kUseClip;
  });
  for (int i = 0; i < 2; ++i) {
    world.registerTemplate(kAmmoPickups[i], [&world, i](engine::SceneObject& root) {
      auto& ammo = powerup<pickups::PowerupBullet>(world, root, {1, 0.8f, 0.1f + 0.4f * static_cast<float>(i), 1});
      ammo.bulletIndex = i + 1;
      ammo.useClip = kUseClip;
    });
  }
  world.registerTemplate(kSpawnerOrb, [&world](engine::SceneObject& root) {
    powerup<pickups::PowerupLevel>(world, root, {0.6f, 1, 0.4f, 1}, kOrbReach);
  });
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
