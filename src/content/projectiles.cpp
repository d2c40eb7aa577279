/*
 * Turns one table of shot designs into projectile templates, the bullet list a unit carries and
 * the pools a match starts with. The design's name ties these together: a template is registered
 * under it, and the bullet list and the pools find the template again by that name, so
 * registration has to come first. The row number matters as well, because a shot kind is an index
 * into the table.
 */
#include "content/projectiles.h"

#include <array>
#include <string>

#include "combat/bullet.h"
#include "combat/shot_table.h"
#include "engine/particles.h"
#include "engine/shape.h"
#include "physics/collider.h"
#include "physics/layers.h"
#include "physics/physics_world.h"
#include "physics/rigidbody.h"
#include "scene/pool.h"
#include "scene/pool_particle.h"

namespace content {

namespace {

// Rows are filled by position, so adding or moving a field here means changing each row of
// kDesigns to match.
struct ProjectileDesign {
  const char* name;
  float speed, radius, despawnDelay;
  int damage, bounce, damagePerBounce, maxTargets;
  float explosionRange;
  glm::vec4 colour;
  bool explodes;  // ends with the explosion and its sound rather than a spark
};

// Entry k is shot kind k; both barrels fire the same plain shot.
constexpr size_t kFirstSpecial = combat::kFirstSpecialShot;
// The two Shot rows share one name and so one template, built from the first of them; a change
// made only to the second's numbers would not show. A kind with no row would still compile, but
// its null name cannot become the std::string that templateRef takes.
const std::array<ProjectileDesign, combat::kProjectileKinds> kDesigns = {{
    {"Shot", 30, 0.15f, 1.0f, 3, 0, 0, 1, 1, {1, 0.9f, 0.3f, 1}, false},
    {"Shot", 30, 0.15f, 1.0f, 3, 0, 0, 1, 1, {1, 0.9f, 0.3f, 1}, false},
    {"Rocket", 18, 0.3f, 1.6f, 6, 0, 0, 3, 3, {1, 0.5f, 0.1f, 1}, true},
    {"Lightning", 40, 0.2f, 0.8f, 4, 2, 1, 1, 1, {0.6f, 0.8f, 1, 1}, false},
    {"Red Matter", 12, 0.4f, 2.0f, 8, 0, 0, 4, 4, {0.9f, 0.1f, 0.15f, 1}, true},
    {"Sonic Wave", 24, 0.35f, 1.2f, 3, 3, 2, 1, 1, {0.3f, 1, 0.9f, 0.8f}, false},
    {"Railgun", 45, 0.12f, 0.7f, 9, 0, 0, 1, 1, {0.95f, 0.95f, 1, 1}, false},
    {"Plasma", 20, 0.3f, 1.4f, 5, 1, 1, 2, 2, {0.7f, 0.3f, 1, 1}, true},
    {"Thunder", 28, 0.25f, 1.0f, 4, 1, 0, 3, 3, {1, 1, 0.2f, 1}, true},
}};

// Copies made when the match starts, so a warm match creates no objects.
constexpr int kPlainShotPreload = 64;
constexpr int kSpecialShotPreload = 12;
constexpr int kFlashPreload = 32;
constexpr int kSparkPreload = 48;
constexpr int kExplosionPreload = 16;

const std::string kMuzzleFlash = "Muzzle Flash";
const std::string kSpark = "Hit Spark";
const std::string kExplosion = "Explosion";

void effect(engine::SceneObject& root, float duration, glm::vec4 colour, float size) {
  auto& particles = root.addComponent<engine::ParticleSystem>();
  particles.main.duration = duration;
  particles.main.startColor = colour;
  particles.main.startSize = size;
  root.addComponent<scene::PoolParticle>();
}

void registerEffects(engine::World& world) {
  world.registerTemplate(kMuzzleFlash, [](engine::SceneObject& root) { effect(root, 0.1f, {1, 0.8f, 0.4f, 1}, 0.3f); });
  world.registerTemplate(kSpark, [](engine::SceneObject& root) { effect(root, 0.3f, {1, 1, 0.7f, 1}, 0.15f); });
  world.registerTemplate(kExplosion, [](engine::SceneObject& root) { effect(root, 0.8f, {1, 0.45f, 0.1f, 1}, 0.6f); });
}

engine::Ref<engine::SceneObject> templateRef(engine::World& world, const std::string& name) {
  return engine::Ref<engine::SceneObject>(world.templateObject(name));
}

void buildProjectile(engine::World& world, engine::SceneObject& root, const ProjectileDesign& d) {
  root.setLayer(physics::kProjectileLayer);
  // The shape takes a full width and the collider a radius, so doubling keeps look and reach
  // equal: a Rocket of radius 0.3 is drawn 0.6 wide.
  root.addComponent<engine::Shape>(engine::Shape::Primitive::Sphere, glm::vec3(2 * d.radius), d.colour);
  auto& trigger = root.addComponent<physics::SphereCollider>();
  trigger.radius = d.radius;
  trigger.isTrigger = true;
  auto& body = root.addComponent<physics::Rigidbody>();
  body.setIsKinematic(true);  // flies by its velocity alone
  body.setUseGravity(false);
  auto& bullet = root.addComponent<combat::Bullet>();
  bullet.speed = d.speed;
  bullet.damage = d.damage;
  bullet.despawnDelay = d.despawnDelay;
  bullet.bounce = d.bounce;
  bullet.damagePerBounce = d.damagePerBounce;
  bullet.maxTargets = d.maxTargets;
  bullet.explosionRange = d.explosionRange;
  bullet.hitClip = {"hit"};
  bullet.hitFX = templateRef(world, kSpark);
  if (d.explodes) bullet.explosionClip = {"explosion"};
  // A shot that does not explode still gets an end effect: a Railgun has the spark for both, a
  // Rocket the spark for hits and the explosion for its end.
  bullet.explosionFX = templateRef(world, d.explodes ? kExplosion : kSpark);
}

}  // namespace

void registerProjectileTemplates(engine::World& world) {
  registerEffects(world);
  for (const ProjectileDesign& d : kDesigns) {
    if (world.hasTemplate(d.name)) continue;  // the barrels share theirs
    // The builder can run after the loop has ended, yet d stays valid: it refers to an element of
    // the static table, not to a loop copy.
    world.registerTemplate(d.name, [&world, &d](engine::SceneObject& root) { buildProjectile(world, root, d); });
  }
}

// An entry's position is its kind number. Kinds 0 and 1 point at the same projectile but keep
// their own clips, shot0 and shot1.
std::vector<combat::bulletProperties> unitBullets(engine::World& world) {
  std::vector<combat::bulletProperties> bullets;
  for (int kind = 0; kind < combat::kProjectileKinds; ++kind) {
    combat::bulletProperties p;
    p.shotClip = {"shot" + std::to_string(kind)};
    p.muzzleFlash = templateRef(world, kMuzzleFlash);
    p.bullet = templateRef(world, kDesigns[static_cast<size_t>(kind)].name);
    bullets.push_back(std::move(p));
  }
  return bullets;
}

void buildProjectilePools(engine::World& world) {
  auto pool = [&world](const std::string& name, int preLoad) {
    auto& p = world.createObject("Pool " + name).addComponent<scene::Pool>();
    p.template_ = templateRef(world, name);
    p.preLoad = preLoad;
  };
  pool(kDesigns[0].name, kPlainShotPreload);
  // Starts past the barrels, whose shared template already has its pool from the line above.
  for (size_t kind = kFirstSpecial; kind < kDesigns.size(); ++kind) pool(kDesigns[kind].name, kSpecialShotPreload);
  pool(kMuzzleFlash, kFlashPreload);
  pool(kSpark, kSparkPreload);
  pool(kExplosion, kExplosionPreload);
}

void setProjectileCollisions(engine::World& world) {
  auto& physics = world.system<physics::PhysicsWorld>();
  physics.ignoreLayerCollision(physics::kProjectileLayer, physics::kProjectileLayer);
  // Power-ups and orbs sit on this layer too, so shots fly through them as well.
  physics.ignoreLayerCollision(physics::kProjectileLayer, physics::kIgnoreRaycastLayer);
}

}  // namespace content
