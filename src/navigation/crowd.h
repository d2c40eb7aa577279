#pragma once
// Internal: the DetourCrowd that steers every enabled agent of a world. Only
// navigation/*.cpp include this header.

#include <DetourCrowd.h>
#include <glm/glm.hpp>

#include "navigation/detour_mesh.h"

namespace navigation {
class NavAgent;
}

namespace navigation::detail {

// The crowd's view of an agent's settings, with its top speed for this frame.
dtCrowdAgentParams agentParams(const NavAgent& agent, float maxSpeed);

class Crowd {
 public:
  Crowd(DetourMesh& mesh, int capacity, float maxAgentRadius);
  ~Crowd();
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;

  DetourMesh& mesh() { return mesh_; }
  const dtQueryFilter& filter() const { return filter_; }
  int capacity() const { return capacity_; }
  bool full() const;

  // The slot of a new agent standing at position, or -1 when the crowd is full
  // or position is not on the mesh.
  int add(glm::vec3 position, const dtCrowdAgentParams& params);
  void remove(int index);
  const dtCrowdAgent& agent(int index) const { return *crowd_->getAgent(index); }
  dtCrowdAgent& editableAgent(int index) { return *crowd_->getEditableAgent(index); }
  void setParams(int index, const dtCrowdAgentParams& params) { crowd_->updateAgentParameters(index, &params); }
  bool requestTarget(int index, const MeshPoint& target) {
    return crowd_->requestMoveTarget(index, target.poly, &target.position.x);
  }
  void resetTarget(int index) { crowd_->resetMoveTarget(index); }
  void update(float dt) { crowd_->update(dt, nullptr); }

  // Length of the agent's path from its position to the end of its corridor.
  float pathLength(int index) const;

 private:
  DetourMesh& mesh_;
  dtCrowd* crowd_;
  dtQueryFilter filter_;
  int capacity_;
};

}  // namespace navigation::detail
