#pragma once
// Draws a world's scene through a view: every shown shape lit in its colour,
// batched by primitive (one instanced draw per primitive and pass), a soft
// shadow under every moving body, and the particles of every playing
// system as camera-facing sprites. Gathering is kept apart from the draw
// calls, and the lists only grow, so a steady scene allocates nothing.

#include <array>
#include <string>
#include <vector>

#include "engine/shape.h"
#include "engine/world.h"
#include "render/instanced_mesh.h"
#include "render/particle_sim.h"
#include "render/shader.h"
#include "render/view.h"

namespace render {

class SceneRenderer {
 public:
  static constexpr int kPrimitiveCount = 4;

  bool init(std::string& error);
  // Reads the scene into the batches (no graphics calls).
  void gather(engine::World& world, const View& view);
  // Sends the gathered batches to the card.
  void submit(const View& view);

  size_t shapeCount() const;
  size_t spriteCount() const { return shadows_.size() + particles_.size(); }

 private:
  struct ShapeInstance {
    glm::mat4 model;
    glm::vec4 colour;
  };
  static_assert(sizeof(glm::mat4) + sizeof(glm::vec4) == 20 * sizeof(float), "instances go to the card as they are");
  struct Batch {
    InstancedMesh mesh;
    std::vector<ShapeInstance> opaque, blended;
  };
  void gatherShape(const engine::Shape& shape);
  void gatherShadow(const engine::SceneObject& body);
  void drawSprites(const View& view, const std::vector<Sprite>& sprites, glm::vec3 axisX, glm::vec3 axisY,
                   float softEdge);

  Shader shapeShader_, spriteShader_;
  std::array<Batch, kPrimitiveCount> batches_;
  InstancedMesh quad_;
  std::vector<Sprite> shadows_, particles_;
  ParticleClock particleClock_;
};

}  // namespace render
