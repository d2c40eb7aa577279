#include "content/arena.h"

#include <cmath>
#include <string>

#include "connection/keys.h"
#include "engine/shape.h"
#include "physics/collider.h"
#include "physics/layers.h"

namespace content {

namespace {
constexpr float kWallHeight = 4.0f;
constexpr float kWallThickness = 1.0f;
constexpr float kSpawnRingRadius = 22.0f;
constexpr float kSpawnHeight = 1.0f;
const glm::vec3 kSpawnVolume{6.0f, 4.0f, 6.0f};
constexpr float kSeatSpacingDegrees = 360.0f / connection::keys::kSeats;
constexpr int kScenery = physics::kDefaultLayer;  // what shots bounce off

engine::SceneObject& block(engine::World& world, const std::string& name, glm::vec3 center, glm::vec3 size,
                          int layer, glm::vec4 colour) {
  engine::SceneObject& o = world.createObject(name);
  o.setLayer(layer);
  o.transform().setPosition(center);
  o.addComponent<physics::BoxCollider>().size = size;
  o.addComponent<engine::Shape>(engine::Shape::Primitive::Box, size, colour);
  return o;
}

struct ObstacleSpot {
  glm::vec3 center;
  glm::vec3 size;
};

// Cover between the spawn ring and the centre, placed so every seat has some.
const ObstacleSpot kObstacles[] = {
    {{0, 1.5f, 0}, {6, 3, 6}},      {{12, 1.5f, 0}, {2, 3, 8}},    {{-12, 1.5f, 0}, {2, 3, 8}},
    {{0, 1.5f, 12}, {8, 3, 2}},     {{0, 1.5f, -12}, {8, 3, 2}},   {{15, 1.5f, 15}, {4, 3, 4}},
    {{-15, 1.5f, 15}, {4, 3, 4}},   {{15, 1.5f, -15}, {4, 3, 4}},  {{-15, 1.5f, -15}, {4, 3, 4}},
};
}  // namespace

void buildArena(engine::World& world) {
  block(world, "Floor", {0, -0.5f, 0}, {2 * kArenaHalfSize + 2, 1, 2 * kArenaHalfSize + 2}, kScenery, kFloorColour);
  const float edge = kArenaHalfSize + kWallThickness / 2;
  const float span = 2 * kArenaHalfSize + 2 * kWallThickness;
  // The outer walls sit on the scenery layer that shots bounce off; nothing
  // inside looks through them, so they need not block sight.
  block(world, "Wall North", {0, kWallHeight / 2, edge}, {span, kWallHeight, kWallThickness}, kScenery, kWallColour);
  block(world, "Wall South", {0, kWallHeight / 2, -edge}, {span, kWallHeight, kWallThickness}, kScenery, kWallColour);
  block(world, "Wall East", {edge, kWallHeight / 2, 0}, {kWallThickness, kWallHeight, span}, kScenery, kWallColour);
  block(world, "Wall West", {-edge, kWallHeight / 2, 0}, {kWallThickness, kWallHeight, span}, kScenery, kWallColour);
  int n = 0;
  for (const ObstacleSpot& spot : kObstacles)
    buildCover(world, "Obstacle " + std::to_string(++n), spot.center, spot.size);
}

engine::SceneObject& buildCover(engine::World& world, const std::string& name, glm::vec3 center, glm::vec3 size) {
  return block(world, name, center, size, physics::kObstacleLayer, kObstacleColour);
}

std::vector<engine::Transform*> buildSpawnPoints(engine::World& world) {
  std::vector<engine::Transform*> spawns;
  engine::SceneObject& holder = world.createObject("Spawn Points");
  for (int seat = 0; seat < connection::keys::kSeats; ++seat) {
    float angle = glm::radians(kSeatSpacingDegrees * static_cast<float>(seat));
    glm::vec3 at{kSpawnRingRadius * std::sin(angle), kSpawnHeight, kSpawnRingRadius * std::cos(angle)};
    engine::SceneObject& spawn = world.createObject("Spawn " + std::to_string(seat), &holder.transform());
    spawn.transform().setPosition(at);
    // Face the centre, so a unit enters the fight looking at it.
    spawn.transform().setRotation(engine::lookRotation(glm::vec3(-at.x, 0, -at.z)));
    auto& volume = spawn.addComponent<physics::BoxCollider>();
    volume.size = kSpawnVolume;
    volume.isTrigger = true;  // an area to spawn in, not geometry
    spawn.setLayer(physics::kIgnoreRaycastLayer);  // shots fly through it
    spawns.push_back(&spawn.transform());
  }
  return spawns;
}

}  // namespace content
