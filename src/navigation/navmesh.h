#pragma once
// The navigation mesh of a world: built from the scene's static colliders when
// a scene loads, sampled by game code, and walked by NavAgent components.
// Game code never sees the Recast/Detour types behind it.

#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/event.h"
#include "engine/world.h"
#include "physics/layers.h"

namespace navigation {

class NavAgent;
namespace detail {
class DetourMesh;
class Crowd;
}  // namespace detail

// Area mask with every area allowed. The mesh has one area (0, walkable).
constexpr int kAllAreas = -1;

struct NavMeshHit {
  glm::vec3 position{0};  // the nearest point on the mesh
  float distance = 0;     // straight-line distance from the sampled point
};

// Read at every build.
struct NavMeshSettings {
  float agentRadius = 0.5f;    // walls and obstacles are kept this far away
  float agentHeight = 2.0f;    // lower gaps are not walkable
  float maxClimb = 0.4f;       // steps up to this height are walked over
  float maxSlope = 45.0f;      // degrees; steeper faces are not floor
  float cellSize = 0.25f;      // horizontal resolution
  float cellHeight = 0.1f;     // vertical resolution; the mesh lies within half of it of a top
  physics::LayerMask layerMask = physics::kAllLayers;  // layers whose static colliders shape the mesh
};

class NavMesh final : public engine::WorldSystem {
 public:
  explicit NavMesh(engine::World& world);
  ~NavMesh() override;
  NavMesh(const NavMesh&) = delete;
  NavMesh& operator=(const NavMesh&) = delete;

  NavMeshSettings settings;

  // The mesh is built when a scene loads, and on first use from what the world
  // already holds; colliders added later count from the next build.
  //
  // Builds the mesh from every enabled, non-trigger static collider (no rigid
  // body, no character mover) on an active object whose layer is in
  // settings.layerMask; spheres and capsules count as their bounding boxes.
  // Agents are placed again where their transforms stand. Returns whether any
  // walkable surface came out. Geometry and settings seen before in this
  // process reuse the mesh built then, shared with every world that has it.
  bool rebuild();
  bool hasMesh();
  int polygonCount();

  // The nearest point of the mesh within maxDistance (straight-line) of point,
  // on the areas in areaMask; none if no part of the mesh is that close.
  std::optional<NavMeshHit> samplePosition(glm::vec3 point, float maxDistance, int areaMask = kAllAreas);

  // Moves every enabled agent by one frame of game time.
  void afterUpdate() override;

 private:
  friend class NavAgent;
  void ensureMesh();
  // The crowd, made when the first agent joins it: a world whose agents are
  // all off (a peer that only watches other peers' bots) never holds one.
  detail::Crowd* crowdForAgents();
  void addAgent(NavAgent& agent);
  void removeAgent(NavAgent& agent);
  // The agent's slot in the crowd, standing at position (a mesh point); the
  // crowd grows when it is full. -1 if Detour refuses the agent.
  int insertIntoCrowd(NavAgent& agent, glm::vec3 position);
  // A fresh crowd; agents that stood on the mesh are placed again.
  void recreateCrowd(int capacity);

  engine::World& world_;
  engine::Subscription sceneLoaded_;
  bool dirty_ = false;
  std::unique_ptr<detail::DetourMesh> mesh_;
  std::unique_ptr<detail::Crowd> crowd_;
  std::vector<NavAgent*> agents_;  // enabled agents, in the order they were enabled
};

// samplePosition on the mesh of the world being stepped.
std::optional<NavMeshHit> samplePosition(glm::vec3 point, float maxDistance, int areaMask = kAllAreas);

}  // namespace navigation
