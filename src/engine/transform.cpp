/*
 * Keeps only local poses and works out world values on request by walking up the parents, so
 * moving a parent moves its children without touching them. Setters of world values convert
 * through the parent's current pose, store the local result and raise the change count.
 * Reparenting edits both the parent pointer and the child lists, then tells the world. The free
 * functions convert between quaternions, Euler angles and look directions.
 */
#include "engine/transform.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/object.h"
#include "engine/world.h"

namespace engine {

namespace {
float wrapDegrees(float d) {
  d = std::fmod(d, 360.0f);
  if (d < 0) d += 360.0f;
  // Adding 360 to a tiny negative such as -1e-9 rounds to exactly 360, which must become 0 to stay
  // below the upper bound.
  if (d >= 360.0f) d -= 360.0f;
  return d;
}
}  // namespace

glm::quat eulerDegrees(float x, float y, float z) {
  glm::quat qx = glm::angleAxis(glm::radians(x), glm::vec3(1, 0, 0));
  glm::quat qy = glm::angleAxis(glm::radians(y), glm::vec3(0, 1, 0));
  glm::quat qz = glm::angleAxis(glm::radians(z), glm::vec3(0, 0, 1));
  return qy * qx * qz;
}

glm::vec3 toEulerDegrees(const glm::quat& q) {
  // R = Ry * Rx * Rz; glm matrices are indexed [column][row].
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // Rounding can push the element just past 1, where asin would return NaN.
  float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  // Past about 89.2 degrees of pitch, yaw and roll turn about nearly the same axis and can't be
  // told apart reliably.
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {  // looking straight up or down: put the whole turn into yaw
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return {wrapDegrees(glm::degrees(x)), wrapDegrees(glm::degrees(y)), wrapDegrees(glm::degrees(z))};
}

glm::quat lookRotation(glm::vec3 forward, glm::vec3 up) {
  float len = glm::length(forward);
  if (len < 1e-6f) return glm::quat(1, 0, 0, 0);
  glm::vec3 f = forward / len;
  glm::vec3 r = glm::cross(up, f);
  // The cross product vanishes when up is parallel to forward, so world Z stands in; if forward
  // lies along Z as well, the next line falls back to X.
  if (glm::length(r) < 1e-6f) r = glm::cross(glm::vec3(0, 0, 1), f);
  if (glm::length(r) < 1e-6f) r = glm::vec3(1, 0, 0);
  r = glm::normalize(r);
  glm::vec3 u = glm::cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

Transform* Transform::parent() const { return parent_ ? &parent_->transform() : nullptr; }

glm::mat4 Transform::localToWorld() const {
  glm::mat4 local = glm::translate(glm::mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                    glm::scale(glm::mat4(1), localScale_);
  return parent_ ? parent_->transform().localToWorld() * local : local;
}

glm::vec3 Transform::position() const {
  if (!parent_) return localPosition_;
  return glm::vec3(parent_->transform().localToWorld() * glm::vec4(localPosition_, 1));
}

void Transform::setPosition(glm::vec3 p) {
  localPosition_ = parent_ ? glm::vec3(parent_->transform().worldToLocal() * glm::vec4(p, 1)) : p;
  ++changes_;
}

glm::quat Transform::rotation() const {
  return parent_ ? parent_->transform().rotation() * localRotation_ : localRotation_;
}

void Transform::setRotation(glm::quat q) {
  q = glm::normalize(q);
  // World rotation is parent times local, so the parent is undone on the left: a parent yaw of 90
  // and a wanted yaw of 120 store 30.
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->transform().rotation()) * q) : q;
  ++changes_;
}

glm::vec3 Transform::worldScale() const {
  return parent_ ? parent_->transform().worldScale() * localScale_ : localScale_;
}

void Transform::lookAt(glm::vec3 target, glm::vec3 up) { setRotation(lookRotation(target - position(), up)); }

void Transform::setParent(Transform* parent, bool keepWorldPose) {
  SceneObject* newParent = parent ? parent->owner_ : nullptr;
  if (newParent == parent_) return;
  for (Transform* t = parent; t; t = t->parent())
    if (t == this) return;  // would make a cycle
  // Read before relinking, because these getters go through parent_.
  glm::vec3 pos = position();
  glm::quat rot = rotation();
  glm::vec3 scale = worldScale();
  if (parent_) std::erase(parent_->transform_.children_, owner_);
  parent_ = newParent;
  ++changes_;
  if (parent_) parent_->transform_.children_.push_back(owner_);
  if (keepWorldPose) {
    setPosition(pos);
    setRotation(rot);
    glm::vec3 ps = parent ? parent->worldScale() : glm::vec3(1);
    // A world scale of 3 under a parent scaled by 2 stores 1.5; the floor avoids dividing by zero.
    localScale_ = scale / glm::max(ps, glm::vec3(1e-6f));
  }
  owner_->world().hierarchyChanged(*owner_);
}

// A negative index becomes a huge size_t, so at() throws for it as for one past the end.
Transform& Transform::child(int index) const { return children_.at(static_cast<size_t>(index))->transform(); }

Transform* Transform::find(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (SceneObject* c : children_) {
    if (c->name() != head) continue;
    if (slash == std::string_view::npos) return &c->transform();
    // Siblings may share a name, so a failed search below one goes on to the next.
    if (Transform* t = c->transform().find(path.substr(slash + 1))) return t;
  }
  return nullptr;
}

// A transform counts as a child of itself.
bool Transform::isChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent())
    if (t == &other) return true;
  return false;
}

int Transform::siblingIndex() const {
  if (!parent_) return 0;
  auto& siblings = parent_->transform_.children_;
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), owner_) - siblings.begin());
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent()) t = t->parent();
  return *t;
}

}  // namespace engine
