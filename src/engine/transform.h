#pragma once
// Position, rotation and scale of a scene object, in a parent hierarchy.
// Axes: +X right, +Y up, +Z forward; a positive yaw turns forward towards +X.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

class SceneObject;

// A rotation from Euler angles in degrees, applied Z, then X, then Y.
glm::quat eulerDegrees(float x, float y, float z);
inline glm::quat eulerDegrees(glm::vec3 e) { return eulerDegrees(e.x, e.y, e.z); }
// The Euler angles (degrees, each in [0, 360)) of a rotation, inverse of eulerDegrees.
glm::vec3 toEulerDegrees(const glm::quat& q);
// The rotation that looks along forward with the given up direction.
glm::quat lookRotation(glm::vec3 forward, glm::vec3 up = {0, 1, 0});

class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& sceneObject() const { return *owner_; }

  glm::vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(glm::vec3 p) {
    localPosition_ = p;
    ++changes_;
  }
  glm::quat localRotation() const { return localRotation_; }
  void setLocalRotation(glm::quat q) {
    localRotation_ = glm::normalize(q);
    ++changes_;
  }
  glm::vec3 localScale() const { return localScale_; }
  void setLocalScale(glm::vec3 s) {
    localScale_ = s;
    ++changes_;
  }
  glm::vec3 localEulerAngles() const { return toEulerDegrees(localRotation_); }
  void setLocalEulerAngles(glm::vec3 e) { setLocalRotation(eulerDegrees(e)); }

  glm::vec3 position() const;
  void setPosition(glm::vec3 p);
  glm::quat rotation() const;
  void setRotation(glm::quat q);
  glm::vec3 eulerAngles() const { return toEulerDegrees(rotation()); }
  void setEulerAngles(glm::vec3 e) { setRotation(eulerDegrees(e)); }
  glm::vec3 worldScale() const;

  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

  glm::mat4 localToWorld() const;
  glm::mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
  glm::vec3 toWorldPoint(glm::vec3 p) const { return glm::vec3(localToWorld() * glm::vec4(p, 1)); }
  glm::vec3 toLocalPoint(glm::vec3 p) const { return glm::vec3(worldToLocal() * glm::vec4(p, 1)); }
  glm::vec3 toWorldDirection(glm::vec3 d) const { return rotation() * d; }
  glm::vec3 toLocalDirection(glm::vec3 d) const { return glm::inverse(rotation()) * d; }

  void translate(glm::vec3 delta) { setPosition(position() + delta); }
  // Turns the transform so that forward points at the target.
  void lookAt(glm::vec3 target, glm::vec3 up = {0, 1, 0});
  void rotate(glm::vec3 eulerDeg) { setLocalRotation(localRotation_ * eulerDegrees(eulerDeg)); }

  Transform* parent() const;
  // Changes the parent; by default the world placement stays as it is.
  void setParent(Transform* parent, bool keepWorldPose = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform& child(int index) const;
  // A direct child by name, or a path "a/b" through children; null if none.
  Transform* find(std::string_view path) const;
  bool isChildOf(const Transform& other) const;
  int siblingIndex() const;
  Transform& root();

  // Grows whenever the local pose or the parent is set (to anything), so that
  // a cache of world poses can tell, by walking the ancestors, that none of
  // them changed.
  uint64_t changeCount() const { return changes_; }

 private:
  friend class SceneObject;
  friend class World;
  SceneObject* owner_;
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  glm::vec3 localPosition_{0};
  glm::quat localRotation_{1, 0, 0, 0};
  glm::vec3 localScale_{1};
  uint64_t changes_ = 0;
};

}  // namespace engine
