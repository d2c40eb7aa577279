#pragma once
// A unit that walks the navigation mesh. While enabled it belongs to the
// world's crowd, which steers it around obstacles and other agents, and it
// moves its object's transform every frame; disabled, it leaves the transform
// alone. Re-enabling places it where the transform stands.

#include <limits>

#include <glm/glm.hpp>

#include "engine/object.h"

namespace navigation {

class NavMesh;
namespace detail {
class Crowd;
}

class NavAgent final : public engine::Component {
 public:
  // Read every frame, so game code may change them at any time.
  float speed = 3.5f;             // top speed, units per second
  float acceleration = 8.0f;      // units per second squared, also used to brake
  float angularSpeed = 120.0f;    // degrees per second the transform turns towards its velocity
  float stoppingDistance = 0.0f;  // the agent stops this far (along its path) from the destination
  float radius = 0.5f;
  float height = 2.0f;
  float baseOffset = 0.0f;        // the transform stands this far above the agent's point on the mesh
  bool updateRotation = true;     // turn the transform towards the direction of travel

  // How far from a destination the mesh may be; farther destinations are refused.
  static constexpr float kDestinationSearch = 4.0f;

  // Walks to the point of the mesh nearest to target (within kDestinationSearch). False,
  // with nothing changed, when the agent is disabled or off the mesh, or no
  // mesh is near target.
  bool setDestination(glm::vec3 target);
  // The point being walked to; the agent's own position while it has none.
  glm::vec3 destination() const;
  // Drops the destination; the agent brakes to a stop.
  void resetPath();

  // Moves the agent and its transform at once to the mesh point nearest to
  // position (within the agent's height); a destination is kept and walked to
  // from there. False, with nothing moved, when no mesh is that near.
  bool warp(glm::vec3 position);

  // A stopped agent keeps its destination and path and brakes to a standstill.
  bool isStopped() const { return stopped_; }
  void setStopped(bool stopped) { stopped_ = stopped; }
  void stop() { stopped_ = true; }
  void resume() { stopped_ = false; }

  // Distance left along the path. Infinity while the path is still being
  // searched, or when no path was found; 0 without a destination.
  float remainingDistance() const;
  glm::vec3 velocity() const;
  // A path to the destination has been found (it may end short of an unreachable destination).
  bool hasPath() const;
  // The path to a new destination is still being searched; the agent already heads that way.
  bool pathPending() const;
  // Enabled, active and standing on the mesh.
  bool isOnNavMesh() const { return index_ >= 0; }

  void onEnabled() override;
  void onDisabled() override;

 private:
  friend class NavMesh;
  enum class Target { None, Pending, Found, Failed };
  Target targetState() const;
  detail::Crowd* crowd() const;
  // Joins the crowd at the mesh point nearest to point; asks again for the destination.
  bool placeAt(glm::vec3 point);
  void placeAtTransform();
  void leaveCrowd();
  bool requestDestination(glm::vec3 target);
  // Called by NavMesh around each crowd update.
  void beforeCrowdUpdate();
  void afterCrowdUpdate(float dt);
  // Code or physics moved the transform: the agent goes along.
  void followTransformMoves();
  float allowedSpeed() const;
  bool farFromBraking() const;
  void writeTransform(glm::vec3 meshPosition);
  void turnTowardsVelocity(float dt);
  glm::vec3 meshPositionOfTransform() const;

  NavMesh* mesh_ = nullptr;
  int index_ = -1;  // slot in the crowd; -1 while not on the mesh
  bool stopped_ = false;
  bool hasDestination_ = false;
  glm::vec3 destination_{0};
  glm::vec3 written_{0};  // where the agent last put (or last found) its transform
};

}  // namespace navigation
