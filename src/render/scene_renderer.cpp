/*
 * Rebuilds flat lists of shapes, shadows and particles from the world, then draws them in a fixed
 * order: opaque shapes, shadows, translucent shapes, particles. init has to succeed first, since
 * it builds the shaders and meshes that the lists are drawn with. gather fills the lists without
 * graphics calls, and submit draws them as they stand until the next gather clears them. The view
 * decides which layers gather keeps, and gives submit its matrix and the axes that particles face.
 */
#include "render/scene_renderer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "physics/collider.h"
#include "physics/rigidbody.h"
#include "render/lighting.h"
#include "render/shaders.h"

namespace render {

namespace {
constexpr int kSphereRings = 14, kSphereSegments = 20;
constexpr int kCylinderSegments = 20;
constexpr int kCapsuleRings = 12, kCapsuleSegments = 16;
constexpr float kShadowLift = 0.03f;           // above the ground, so the floor never hides it
// A capsule of radius 0.5 gets a shadow 0.5 * 2.6 = 1.3 units wide.
constexpr float kShadowPerRadius = 2.6f;       // shadow width per unit of body radius
constexpr float kDefaultShadowWidth = 1.4f;
constexpr glm::vec4 kShadowColour{0, 0, 0, 0.45f};
constexpr float kShadowSoftEdge = 0.6f;
constexpr float kParticleSoftEdge = 0.5f;
// Room reserved at start, so that a fight's projectiles and effects fit
// without the lists growing in the middle of a match.
constexpr size_t kReservedShapes = 1024;
constexpr size_t kReservedShadows = 64;
constexpr size_t kReservedParticles = 8192;
// Counted in groups of four floats: a 4x4 matrix and a colour make 5, or 20 floats, matching
// ShapeInstance and inputs 2 to 6 of the shape shader.
constexpr int kShapeVec4s = 5;   // model matrix columns, colour
constexpr int kSpriteVec4s = 2;  // centre and size, colour

// A field added to Sprite would shift what the sprite shader reads, so the struct, this count and
// the shader's inputs have to change together.
static_assert(sizeof(Sprite) == kSpriteVec4s * 4 * sizeof(float), "sprites go to the card as they are");

// The layer number picks one bit of the mask: layer 3 shows when bit 3 (value 8) is set. The & 31
// keeps the shift below 32, where it is defined, so layer 35 shares bit 3.
bool visible(const engine::SceneObject& o, uint32_t mask) { return (mask >> (o.layer() & 31)) & 1u; }
}  // namespace

bool SceneRenderer::init(std::string& error) {
  if (!shapeShader_.build(shaders::kShapeVertex, shaders::kShapeFragment, error)) return false;
  if (!spriteShader_.build(shaders::kSpriteVertex, shaders::kSpriteFragment, error)) return false;
  // The enum's value is the index into batches_, here and in gatherShape, so a new primitive needs
  // a larger kPrimitiveCount and a mesh created here.
  batches_[static_cast<int>(engine::Shape::Primitive::Box)].mesh.create(boxMesh(), kShapeVec4s);
  batches_[static_cast<int>(engine::Shape::Primitive::Cylinder)].mesh.create(cylinderMesh(kCylinderSegments),
                                                                              kShapeVec4s);
  batches_[static_cast<int>(engine::Shape::Primitive::Sphere)].mesh.create(sphereMesh(kSphereRings, kSphereSegments),
                                                                            kShapeVec4s);
  batches_[static_cast<int>(engine::Shape::Primitive::Capsule)].mesh.create(
      capsuleMesh(kCapsuleRings, kCapsuleSegments), kShapeVec4s);
  quad_.create(quadMesh(), kSpriteVec4s);
  for (Batch& b : batches_) {
    b.opaque.reserve(kReservedShapes);
    b.blended.reserve(kReservedShapes);
  }
  shadows_.reserve(kReservedShadows);
  particles_.reserve(kReservedParticles);
  return true;
}

size_t SceneRenderer::shapeCount() const {
  size_t n = 0;
  for (const Batch& b : batches_) n += b.opaque.size() + b.blended.size();
  return n;
}

void SceneRenderer::gather(engine::World& world, const View& view) {
  for (Batch& b : batches_) {
    b.opaque.clear();
    b.blended.clear();
  }
  shadows_.clear();
  particles_.clear();
  world.forEachComponent<engine::Shape>([&](const engine::Shape& s) {
    if (s.enabled() && visible(s.sceneObject(), view.cullingMask)) gatherShape(s);
  });
  // Shadows follow rigid bodies, not shapes: a body without a shape still gets one, and a shape
  // without a body gets none.
  world.forEachComponent<physics::Rigidbody>([&](const physics::Rigidbody& body) {
    if (body.enabled() && visible(body.sceneObject(), view.cullingMask)) gatherShadow(body.sceneObject());
  });
  // Read once, so that every particle system is aged against the same moment.
  double now = world.time().timeExact();
  world.forEachComponent<engine::ParticleSystem>([&](const engine::ParticleSystem& p) {
    if (!p.enabled() || !visible(p.sceneObject(), view.cullingMask)) return;
    particleSprites(p, p.transform().position(), particleClock_.age(p, now), particles_);
  });
}

void SceneRenderer::gatherShape(const engine::Shape& shape) {
  // A copy, so that halving the height leaves the component alone: a capsule of height 1 is scaled
  // by 0.5, and its two-unit mesh comes out 1 unit tall.
  glm::vec3 size = shape.size;
  // The unit capsule is two units tall, so its ends stay round at size 1.
  if (shape.primitive == engine::Shape::Primitive::Capsule) size.y *= 0.5f;
  // The scale is multiplied on the right, so it acts first, along the shape's own axes, before the
  // object's rotation and position.
  glm::mat4 model = glm::scale(shape.transform().localToWorld(), size);
  Batch& batch = batches_[static_cast<int>(shape.primitive)];
  (shape.colour.a < 1 ? batch.blended : batch.opaque).push_back({model, shape.colour});
}

void SceneRenderer::gatherShadow(const engine::SceneObject& body) {
  float width = kDefaultShadowWidth;
  if (auto* capsule = body.component<physics::CapsuleCollider>()) width = capsule->radius * kShadowPerRadius;
  // Height is dropped: a body at y = 5 has its shadow at y = 0.03, so the ground is taken to lie
  // at y = 0.
  glm::vec3 at = body.transform().position();
  shadows_.push_back({{at.x, kShadowLift, at.z}, width, kShadowColour});
}

void SceneRenderer::submit(const View& view) {
  gl::Enable(GL_DEPTH_TEST);
  gl::DepthFunc(GL_LEQUAL);
  gl::Enable(GL_CULL_FACE);
  gl::CullFace(GL_BACK);
  // The z mirror of the view turns the meshes' winding around.
  gl::FrontFace(GL_CW);
  gl::DepthMask(GL_TRUE);
  gl::Disable(GL_BLEND);

  shapeShader_.use();
  gl::UniformMatrix4fv(shapeShader_.uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(view.viewProjection));
  gl::Uniform3fv(shapeShader_.uniform("uSunDirection"), 1, glm::value_ptr(lighting::kSunDirection));
  gl::Uniform3fv(shapeShader_.uniform("uSunColour"), 1, glm::value_ptr(lighting::kSunColour));
  gl::Uniform3fv(shapeShader_.uniform("uAmbient"), 1, glm::value_ptr(lighting::kAmbient));
  for (Batch& b : batches_) b.mesh.draw(reinterpret_cast<const float*>(b.opaque.data()), b.opaque.size());

  // The depth test stays on, so opaque shapes still hide what lies behind them, but depth is no
  // longer written, so translucent things don't cut each other out. Without culling, sprites show
  // from both sides.
  gl::Enable(GL_BLEND);
  gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gl::DepthMask(GL_FALSE);
  gl::Disable(GL_CULL_FACE);
  // The world's x and z axes lay the shadow quads flat on the ground.
  drawSprites(view, shadows_, {1, 0, 0}, {0, 0, 1}, kShadowSoftEdge);

  // drawSprites may have switched programs. The uniforms set above belong to the shape program and
  // still hold.
  shapeShader_.use();
  for (Batch& b : batches_) b.mesh.draw(reinterpret_cast<const float*>(b.blended.data()), b.blended.size());
  drawSprites(view, particles_, view.right, view.up, kParticleSoftEdge);

  // Clearing the depth buffer obeys this mask, so leaving it off would keep a later clear from
  // working.
  gl::DepthMask(GL_TRUE);
  gl::Disable(GL_BLEND);
}

void SceneRenderer::drawSprites(const View& view, const std::vector<Sprite>& sprites, glm::vec3 axisX,
                                glm::vec3 axisY, float softEdge) {
  if (sprites.empty()) return;
  spriteShader_.use();
  gl::UniformMatrix4fv(spriteShader_.uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(view.viewProjection));
  gl::Uniform3fv(spriteShader_.uniform("uAxisX"), 1, glm::value_ptr(axisX));
  gl::Uniform3fv(spriteShader_.uniform("uAxisY"), 1, glm::value_ptr(axisY));
  gl::Uniform1f(spriteShader_.uniform("uSoftEdge"), softEdge);
  quad_.draw(reinterpret_cast<const float*>(sprites.data()), sprites.size());
}

}  // namespace render
