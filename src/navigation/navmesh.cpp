#include "navigation/navmesh.h"

#include <algorithm>

#include "navigation/crowd.h"
#include "navigation/detour_mesh.h"
#include "navigation/mesh_library.h"
#include "navigation/nav_agent.h"
#include "navigation/scene_geometry.h"

namespace navigation {

namespace {
constexpr int kInitialCrowdCapacity = 32;
// Sizes the crowd's neighbour grid; larger agents still work, a little slower.
constexpr float kMaxAgentRadius = 2.0f;
}  // namespace

NavMesh::NavMesh(engine::World& world) : world_(world) {
  sceneLoaded_ = world.sceneLoaded().subscribe([this](int) { rebuild(); });
  // The objects already in the world (a loaded scene, or a test's boxes) get
  // their mesh when it is first needed.
  dirty_ = true;
}

NavMesh::~NavMesh() {
  for (NavAgent* agent : agents_) {
    agent->index_ = -1;
    agent->mesh_ = nullptr;
  }
}

bool NavMesh::rebuild() {
  dirty_ = false;
  std::vector<NavAgent*> placed;
  for (NavAgent* agent : agents_) {
    agent->index_ = -1;
    placed.push_back(agent);
  }
  crowd_.reset();
  mesh_.reset();
  auto tiles = detail::sharedTiles(detail::gatherStaticGeometry(world_, settings.layerMask), settings);
  if (tiles) mesh_ = detail::DetourMesh::over(std::move(tiles));
  if (!mesh_) return false;
  // Every enabled agent, including those that stood nowhere before.
  for (NavAgent* agent : placed) agent->placeAtTransform();
  return true;
}

void NavMesh::ensureMesh() {
  if (dirty_) rebuild();
}

detail::Crowd* NavMesh::crowdForAgents() {
  if (!crowd_ && mesh_) crowd_ = std::make_unique<detail::Crowd>(*mesh_, kInitialCrowdCapacity, kMaxAgentRadius);
  return crowd_.get();
}

bool NavMesh::hasMesh() {
  ensureMesh();
  return mesh_ != nullptr;
}

int NavMesh::polygonCount() {
  ensureMesh();
  return mesh_ ? mesh_->polygonCount() : 0;
}

std::optional<NavMeshHit> NavMesh::samplePosition(glm::vec3 point, float maxDistance, int areaMask) {
  ensureMesh();
  if (!mesh_) return std::nullopt;
  auto spot = mesh_->nearest(point, maxDistance, detail::filterForAreas(areaMask));
  if (!spot) return std::nullopt;
  return NavMeshHit{spot->position, spot->distance};
}

// ---- agents ----

void NavMesh::addAgent(NavAgent& agent) {
  agents_.push_back(&agent);
  ensureMesh();
  agent.index_ = -1;
  agent.placeAtTransform();
}

void NavMesh::removeAgent(NavAgent& agent) {
  agent.leaveCrowd();
  std::erase(agents_, &agent);
}

int NavMesh::insertIntoCrowd(NavAgent& agent, glm::vec3 position) {
  if (crowd_->full()) recreateCrowd(crowd_->capacity() * 2);
  return crowd_->add(position, detail::agentParams(agent, agent.speed));
}

void NavMesh::recreateCrowd(int capacity) {
  std::vector<NavAgent*> placed;
  for (NavAgent* agent : agents_) {
    if (agent->index_ < 0) continue;
    agent->index_ = -1;
    placed.push_back(agent);
  }
  crowd_ = std::make_unique<detail::Crowd>(*mesh_, capacity, kMaxAgentRadius);
  for (NavAgent* agent : placed) agent->placeAtTransform();
}

void NavMesh::afterUpdate() {
  ensureMesh();
  float dt = world_.time().delta();
  // With no agent live here (on a peer that only watches others' units) the crowd has nothing to do.
  if (!crowd_ || dt <= 0 || agents_.empty()) return;
  // Agents do not run game code here, so the list cannot change under us.
  for (NavAgent* agent : agents_) agent->beforeCrowdUpdate();
  crowd_->update(dt);
  for (NavAgent* agent : agents_) agent->afterCrowdUpdate(dt);
}

std::optional<NavMeshHit> samplePosition(glm::vec3 point, float maxDistance, int areaMask) {
  return engine::World::currentOrDie().system<NavMesh>().samplePosition(point, maxDistance, areaMask);
}

}  // namespace navigation
