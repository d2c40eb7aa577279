#include "navigation/scene_geometry.h"

#include <array>

#include <glm/gtc/matrix_transform.hpp>

#include "physics/collider.h"

namespace navigation::detail {

namespace {

// Corner i of the unit cube: bit 0 is x, bit 1 is y, bit 2 is z.
glm::vec3 unitCorner(int i) { return {(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f}; }

// The corners of each face, in order around it.
constexpr std::array<std::array<int, 4>, 6> kFaces{{
    {0, 2, 6, 4},  // -x
    {1, 3, 7, 5},  // +x
    {0, 1, 5, 4},  // -y
    {2, 3, 7, 6},  // +y
    {0, 1, 3, 2},  // -z
    {4, 5, 7, 6},  // +z
}};

bool isStaticGeometry(const physics::Collider& c, physics::LayerMask layerMask) {
  if (!c.enabled() || c.isTrigger || !c.isStatic()) return false;
  return physics::maskHas(layerMask, c.sceneObject().layer());
}

glm::mat4 boundsToWorld(const physics::Bounds& b) {
  return glm::scale(glm::translate(glm::mat4(1), b.center()), b.size());
}

}  // namespace

void SceneGeometry::addBox(const glm::mat4& m) {
  int base = vertexCount();
  std::array<glm::vec3, 8> world{};
  for (int i = 0; i < 8; ++i) {
    world[i] = glm::vec3(m * glm::vec4(unitCorner(i), 1));
    vertices.insert(vertices.end(), {world[i].x, world[i].y, world[i].z});
  }
  glm::vec3 middle = glm::vec3(m * glm::vec4(0, 0, 0, 1));
  for (const auto& face : kFaces) {
    auto [a, b, c, d] = face;
    // Recast reads the winding to tell floors from ceilings, so every triangle
    // must face out of the box even under a mirroring transform.
    glm::vec3 faceMiddle = (world[a] + world[c]) * 0.5f;
    glm::vec3 normal = glm::cross(world[b] - world[a], world[c] - world[a]);
    if (glm::dot(normal, faceMiddle - middle) < 0) std::swap(b, d);
    triangles.insert(triangles.end(), {base + a, base + b, base + c, base + a, base + c, base + d});
  }
}

SceneGeometry gatherStaticGeometry(const engine::World& world, physics::LayerMask layerMask) {
  SceneGeometry geometry;
  for (physics::Collider* c : world.findAll<physics::Collider>()) {
    if (!isStaticGeometry(*c, layerMask)) continue;
    if (auto* box = dynamic_cast<physics::BoxCollider*>(c)) {
      glm::mat4 local = glm::scale(glm::translate(glm::mat4(1), box->center), box->size);
      geometry.addBox(box->transform().localToWorld() * local);
    } else {
      geometry.addBox(boundsToWorld(c->bounds()));
    }
  }
  return geometry;
}

}  // namespace navigation::detail
