#pragma once
// Small scenes for the physics tests: a floor, walls, bodies and a behaviour
// that writes down its trigger callbacks.

#include <string>
#include <vector>

#include "engine/world.h"
#include "physics/collider.h"
#include "physics/physics_world.h"
#include "physics/rigidbody.h"

namespace physics_test {

constexpr double kFrame = engine::Time::kFixedFrame;

// "enter other" / "exit other" lines, with the name of the other collider's object.
struct TriggerLog : engine::Behaviour {
  std::vector<std::string>* lines = nullptr;
  std::string tag;
  void onTriggerEntered(physics::Collider& other) override { lines->push_back(tag + " enter " + other.name()); }
  void onTriggerLeft(physics::Collider& other) override { lines->push_back(tag + " exit " + other.name()); }
};

inline engine::SceneObject& box(engine::World& w, std::string name, glm::vec3 position, glm::vec3 size,
                               int layer = 0) {
  engine::SceneObject& o = w.createObject(std::move(name));
  o.setLayer(layer);
  o.transform().setPosition(position);
  o.addComponent<physics::BoxCollider>().size = size;
  return o;
}

inline engine::SceneObject& sphere(engine::World& w, std::string name, glm::vec3 position, float radius,
                                  int layer = 0) {
  engine::SceneObject& o = w.createObject(std::move(name));
  o.setLayer(layer);
  o.transform().setPosition(position);
  o.addComponent<physics::SphereCollider>().radius = radius;
  return o;
}

// A 200 × 200 floor whose top is at y = 0.
inline engine::SceneObject& floor(engine::World& w, float side = 200) {
  return box(w, "floor", {0, -0.5f, 0}, {side, 1, side});
}

inline physics::Rigidbody& body(engine::SceneObject& o, float mass = 1) {
  auto& rb = o.addComponent<physics::Rigidbody>();
  rb.setMass(mass);
  return rb;
}

// A kinematic trigger sphere, like a projectile.
inline engine::SceneObject& projectile(engine::World& w, std::string name, glm::vec3 position, glm::vec3 velocity,
                                      float radius = 0.2f) {
  engine::SceneObject& o = sphere(w, std::move(name), position, radius);
  o.component<physics::SphereCollider>()->isTrigger = true;
  auto& rb = o.addComponent<physics::Rigidbody>();
  rb.setIsKinematic(true);
  rb.setVelocity(velocity);
  return o;
}

inline TriggerLog& logTriggers(engine::SceneObject& o, std::vector<std::string>& lines, std::string tag) {
  auto& log = o.addComponent<TriggerLog>();
  log.lines = &lines;
  log.tag = std::move(tag);
  return log;
}

inline void run(engine::World& w, double seconds) { w.run(seconds, kFrame); }

}  // namespace physics_test
