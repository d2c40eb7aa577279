#include "navigation/nav_agent.h"

#include <algorithm>
#include <cmath>

#include <DetourCommon.h>

#include "engine/world.h"
#include "navigation/crowd.h"
#include "navigation/navmesh.h"

namespace navigation {

namespace {

constexpr float kMovedTolerance = 1e-4f;  // transform drift below this is our own float noise
constexpr float kTurnMinSpeed = 0.1f;     // slower than this the direction of travel is noise
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// How much shorter than the true length a path's summed legs may come out.
constexpr float kPathRounding = 1e-4f;
constexpr float kPathRoundingAbsolute = 1e-3f;

// A quaternion and its negative are the same rotation, hence the absolute value. The cap keeps
// rounding above 1 from turning acos into NaN. A dot of 0.7071 gives 2 * 45 = 90 degrees.
float degreesBetween(const glm::quat& a, const glm::quat& b) {
  float d = std::min(1.0f, std::abs(glm::dot(a, b)));
  return glm::degrees(2.0f * std::acos(d));
}

}  // namespace

// ---- lifecycle ----

void NavAgent::onEnabled() {
  mesh_ = &world().system<NavMesh>();
  mesh_->addAgent(*this);
}

// The destination is dropped, so an agent enabled again stands still until it gets a new order.
void NavAgent::onDisabled() {
  if (mesh_) mesh_->removeAgent(*this);
  hasDestination_ = false;
}

detail::Crowd* NavAgent::crowd() const { return mesh_ ? mesh_->crowd_.get() : nullptr; }

glm::vec3 NavAgent::meshPositionOfTransform() const { return transform().position() - glm::vec3(0, baseOffset, 0); }

bool NavAgent::placeAt(glm::vec3 point) {
  detail::Crowd* c = mesh_ ? mesh_->crowdForAgents() : nullptr;
  if (!c) return false;
  auto spot = c->mesh().nearest(point, height, c->filter());
  if (!spot) return false;
  index_ = mesh_->insertIntoCrowd(*this, spot->position);
  if (index_ < 0) return false;
  writeTransform(spot->position);
  if (hasDestination_ && !requestDestination(destination_)) hasDestination_ = false;
  return true;
}

void NavAgent::placeAtTransform() {
  // Recording the position on failure keeps followTransformMoves from searching again every frame;
  // the next try comes when the transform moves.
  if (!placeAt(meshPositionOfTransform())) written_ = transform().position();
}

void NavAgent::leaveCrowd() {
  if (detail::Crowd* c = crowd(); c && index_ >= 0) c->remove(index_);
  index_ = -1;
}

// ---- orders ----

bool NavAgent::requestDestination(glm::vec3 target) {
  // Needs a valid slot. The fields are set only after the crowd has accepted the target, so a
  // refusal leaves the earlier destination in force.
  detail::Crowd& c = *crowd();
  auto spot = c.mesh().nearest(target, kDestinationSearch, c.filter());
  if (!spot || !c.requestTarget(index_, *spot)) return false;
  destination_ = spot->position;
  hasDestination_ = true;
  return true;
}

bool NavAgent::setDestination(glm::vec3 target) {
  if (!isLive() || !mesh_) return false;
  if (index_ < 0) {
    const glm::vec3 at = transform().position();
    world().log().warning("\"SetDestination\" can only be called on an active agent that has been placed on a NavMesh (" +
                          sceneObject().name() + " at " + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " +
                          std::to_string(at.z) + ").");
    return false;
  }
  return requestDestination(target);
}

glm::vec3 NavAgent::destination() const {
  if (hasDestination_) return destination_;
  if (index_ >= 0) return detail::toVec(crowd()->agent(index_).npos);
  return meshPositionOfTransform();
}

void NavAgent::resetPath() {
  hasDestination_ = false;
  if (index_ >= 0) crowd()->resetTarget(index_);
}

bool NavAgent::warp(glm::vec3 position) {
  if (!isLive() || !mesh_) return false;
  mesh_->ensureMesh();
  detail::Crowd* c = mesh_->crowdForAgents();
  if (!c || !c->mesh().nearest(position, height, c->filter())) return false;
  leaveCrowd();
  return placeAt(position);
}

// ---- state ----

NavAgent::Target NavAgent::targetState() const {
  if (!hasDestination_ || index_ < 0) return Target::None;
  const dtCrowdAgent& a = crowd()->agent(index_);
  switch (a.targetState) {
    case DT_CROWDAGENT_TARGET_REQUESTING:
    case DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE:
    case DT_CROWDAGENT_TARGET_WAITING_FOR_PATH:
      // A replan keeps following the old path meanwhile.
      return a.targetReplan ? Target::Found : Target::Pending;
    case DT_CROWDAGENT_TARGET_VALID:
      return Target::Found;
    case DT_CROWDAGENT_TARGET_FAILED:
      return Target::Failed;
    default:
      return Target::None;
  }
}

float NavAgent::remainingDistance() const {
  switch (targetState()) {
    case Target::Found:
      return crowd()->pathLength(index_);
    case Target::None:
      // A destination can be kept while the agent is off the mesh; it then counts as infinitely
      // far, not as reached.
      return hasDestination_ ? kInfinity : 0.0f;
    default:
      return kInfinity;
  }
}

glm::vec3 NavAgent::velocity() const { return index_ >= 0 ? detail::toVec(crowd()->agent(index_).vel) : glm::vec3(0); }

bool NavAgent::hasPath() const { return targetState() == Target::Found; }

bool NavAgent::pathPending() const { return targetState() == Target::Pending; }

// ---- per frame ----

void NavAgent::beforeCrowdUpdate() {
  // Goes first because it can change the slot and the position that the speed limit is worked out
  // from.
  followTransformMoves();
  if (index_ >= 0) crowd()->setParams(index_, detail::agentParams(*this, allowedSpeed()));
}

void NavAgent::followTransformMoves() {
  glm::vec3 now = transform().position();
  if (glm::distance(now, written_) <= kMovedTolerance) return;
  glm::vec3 point = now - glm::vec3(0, baseOffset, 0);
  if (index_ >= 0) {
    detail::Crowd& c = *crowd();
    // With radius 0.5, a push of 0.3 from the crowd position is a nudge, and one of 0.5 or more is
    // a jump.
    dtCrowdAgent& a = c.editableAgent(index_);
    // A nudge slides the agent along the mesh and keeps its path; a jump places it anew.
    if (glm::distance(point, detail::toVec(a.npos)) < radius) {
      a.corridor.movePosition(&point.x, &c.mesh().query(), &c.filter());
      dtVcopy(a.npos, a.corridor.getPos());
      written_ = now;
      return;
    }
    leaveCrowd();
  }
  if (!placeAt(point)) written_ = now;
}

// Top speed, lowered near the end of the path so that the agent can brake to a
// standstill at the stopping distance with its acceleration.
float NavAgent::allowedSpeed() const {
  if (stopped_) return 0;
  if (targetState() != Target::Found) return speed;
  if (farFromBraking()) return speed;
  float left = crowd()->pathLength(index_) - stoppingDistance;
  if (left <= 0) return 0;
  return std::min(speed, std::sqrt(2.0f * std::max(0.0f, acceleration) * left));
}

// Whether the agent is too far from its destination to brake yet, told from
// the straight line alone: the path is never shorter than it (the margin
// covers the rounding of a path's sum of legs), so then the path's length
// would give the top speed too, and it need not be measured.
bool NavAgent::farFromBraking() const {
  const dtCrowdAgent& a = crowd()->agent(index_);
  float straight = glm::distance(detail::toVec(a.npos), detail::toVec(a.corridor.getTarget()));
  float atLeast = straight * (1 - kPathRounding) - kPathRoundingAbsolute - stoppingDistance;
  return atLeast > 0 && std::sqrt(2.0f * std::max(0.0f, acceleration) * atLeast) >= speed;
}

void NavAgent::afterCrowdUpdate(float dt) {
  if (index_ < 0) return;
  writeTransform(detail::toVec(crowd()->agent(index_).npos));
  if (updateRotation) turnTowardsVelocity(dt);
}

void NavAgent::writeTransform(glm::vec3 meshPosition) {
  transform().setPosition(meshPosition + glm::vec3(0, baseOffset, 0));
  written_ = transform().position();  // read back: a parent's transform may round it
}

void NavAgent::turnTowardsVelocity(float dt) {
  glm::vec3 flat = velocity();
  // Without the vertical part, an agent on a slope stays upright.
  flat.y = 0;
  if (glm::length(flat) < kTurnMinSpeed) return;
  glm::quat target = engine::lookRotation(glm::normalize(flat));
  glm::quat now = transform().rotation();
  float angle = degreesBetween(now, target);
  float step = std::max(0.0f, angularSpeed) * dt;
  // At 120 degrees per second and a 0.02 s frame the step is 2.4 degrees, so a 90 degree turn
  // covers 2.4 / 90 of the way. An angle of 0 takes the first branch and is never a divisor.
  transform().setRotation(angle <= step ? target : glm::slerp(now, target, step / angle));
}

}  // namespace navigation
