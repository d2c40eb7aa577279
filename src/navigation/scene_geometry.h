#pragma once
// The triangles that the navigation mesh is built from: every static collider
// of a world, as a closed box (rotated boxes keep their orientation).

#include <vector>

#include <glm/glm.hpp>

#include "engine/world.h"
#include "physics/layers.h"

namespace navigation::detail {

struct SceneGeometry {
  std::vector<float> vertices;  // x, y, z per vertex
  std::vector<int> triangles;   // three vertex indices per triangle, each facing out of its box

  // A box given as the transform of the unit cube [-0.5, 0.5]^3.
  void addBox(const glm::mat4& unitCubeToWorld);
  int vertexCount() const { return static_cast<int>(vertices.size() / 3); }
  int triangleCount() const { return static_cast<int>(triangles.size() / 3); }
  bool empty() const { return triangles.empty(); }
};

// Colliders that take part: enabled, not triggers, static (no rigid body, no
// character mover), on an active object whose layer bit is in layerMask.
SceneGeometry gatherStaticGeometry(const engine::World& world, physics::LayerMask layerMask);

}  // namespace navigation::detail
