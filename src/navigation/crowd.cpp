/*
 * Wraps one dtCrowd: it turns an agent's settings into crowd parameters, hands out slots and
 * measures how much path is left. A slot index from add holds until remove, or until the whole
 * crowd is destroyed. The mesh is held by reference and must outlive the crowd.
 */
#include "navigation/crowd.h"

#include <algorithm>
#include <array>

#include "navigation/nav_agent.h"

namespace navigation::detail {

namespace {

constexpr int kMaxStraightPath = 256;

// Medium quality: good enough for 12 units in an open arena, at a third of the best setting's cost.
dtObstacleAvoidanceParams avoidanceParams() {
  dtObstacleAvoidanceParams p{};
  p.velBias = 0.5f;
  p.weightDesVel = 2.0f;
  p.weightCurVel = 0.75f;
  p.weightSide = 0.75f;
  p.weightToi = 2.5f;
  p.horizTime = 2.5f;
  p.gridSize = 33;
  p.adaptiveDivs = 5;
  p.adaptiveRings = 2;
  p.adaptiveDepth = 2;
  return p;
}

// Sums the legs from a start through packed xyz points: from (0, 0, 0) through (3, 0, 0) and (3,
// 0, 4) gives 3 + 4 = 7. No points give 0.
float polylineLength(glm::vec3 from, const float* points, int count) {
  float length = 0;
  for (int i = 0; i < count; ++i) {
    glm::vec3 p = toVec(points + 3 * i);
    length += glm::distance(from, p);
    from = p;
  }
  return length;
}

}  // namespace

dtCrowdAgentParams agentParams(const NavAgent& agent, float maxSpeed) {
  dtCrowdAgentParams p{};
  p.radius = agent.radius;
  p.height = agent.height;
  p.maxAcceleration = std::max(0.0f, agent.acceleration);
  p.maxSpeed = std::max(0.0f, maxSpeed);
  // Both ranges scale with the agent: radius 0.5 looks for neighbours within 6 units and for path
  // shortcuts within 15.
  p.collisionQueryRange = agent.radius * 12;
  p.pathOptimizationRange = agent.radius * 30;
  p.separationWeight = 2;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                  DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  // Slot 0 is where the constructor puts the avoidance settings and the filter; another number
  // would bypass both.
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  return p;
}

Crowd::Crowd(DetourMesh& mesh, int capacity, float maxAgentRadius)
    : mesh_(mesh), crowd_(dtAllocCrowd()), filter_(filterForAreas(-1)), capacity_(capacity) {
  crowd_->init(capacity, maxAgentRadius, &mesh.mesh());
  *crowd_->getEditableFilter(0) = filter_;
  dtObstacleAvoidanceParams avoid = avoidanceParams();
  crowd_->setObstacleAvoidanceParams(0, &avoid);
}

Crowd::~Crowd() { dtFreeCrowd(crowd_); }

// A slot counts as taken only while its agent is active, so removed agents make room again.
bool Crowd::full() const {
  for (int i = 0; i < capacity_; ++i)
    if (!crowd_->getAgent(i)->active) return false;
  return true;
}

int Crowd::add(glm::vec3 position, const dtCrowdAgentParams& params) {
  int index = crowd_->addAgent(&position.x, &params);
  if (index < 0) return -1;
  // Detour hands out a slot even when it finds no polygon near position and marks the agent
  // invalid. The slot is given back, or it would stay taken by an agent that cannot walk.
  if (crowd_->getAgent(index)->state == DT_CROWDAGENT_STATE_INVALID) {
    crowd_->removeAgent(index);
    return -1;
  }
  return index;
}

void Crowd::remove(int index) { crowd_->removeAgent(index); }

float Crowd::pathLength(int index) const {
  const dtCrowdAgent& a = agent(index);
  glm::vec3 position = toVec(a.npos);
  // With no corner to steer by, the straight line to the corridor's end has to do.
  if (a.ncorners == 0) return glm::distance(position, toVec(a.corridor.getTarget()));
  // The steering corners are the next few turns; when they reach the end of
  // the path they are the whole remaining path.
  if (a.cornerFlags[a.ncorners - 1] & DT_STRAIGHTPATH_END) return polylineLength(position, a.cornerVerts, a.ncorners);
  std::array<float, kMaxStraightPath * 3> points{};
  int count = 0;
  dtStatus status = mesh_.query().findStraightPath(a.npos, a.corridor.getTarget(), a.corridor.getPath(),
                                                   a.corridor.getPathCount(), points.data(), nullptr, nullptr,
                                                   &count, kMaxStraightPath);
  // A full buffer is not a failure to Detour, so it passes this check and is handled by its count
  // below.
  if (dtStatusFailed(status) || count == 0) return glm::distance(position, toVec(a.corridor.getTarget()));
  float length = polylineLength(position, points.data(), count);
  // A truncated path still has the stretch to the end in front of it.
  if (count == kMaxStraightPath) length += glm::distance(toVec(&points[3 * (count - 1)]), toVec(a.corridor.getTarget()));
  return length;
}

}  // namespace navigation::detail
