// Brings the Bullet side up to date with the components before every physics
// step and query: builds what is new, rebuilds what changed and follows the
// transforms that code moved.
#include <algorithm>
#include <cmath>
#include <functional>

#include "physics/world_state.h"

namespace physics::detail {

namespace {

constexpr float kMinMass = 1e-4f;    // Bullet takes a zero mass for a fixed body
constexpr float kFriction = 0.6f;
// Bodies slower than this for two seconds fall asleep.
constexpr float kSleepLinearSpeed = 0.1f;
constexpr float kSleepAngularSpeed = 0.1f;

// Bullet damps by (1 - d)^dt per step; our drag shrinks speed by 1 / (1 + drag × dt).
float bulletDamping(float drag, float dt) {
  if (drag <= 0 || dt <= 0) return 0;
  return std::clamp(1.0f - std::pow(1.0f + drag * dt, -1.0f / dt), 0.0f, 1.0f);
}

// The radius of the smallest part, for continuous collision of fast bodies.
float smallestExtent(const BodyProxy& b) {
  float smallest = 1e9f;
  for (const ColliderProxy* p : b.parts) {
    const glm::vec3 s = p->params.size * (p->params.shape == Collider::Shape::Box ? 0.5f : 1.0f);
    float e = p->params.shape == Collider::Shape::Box ? std::min({s.x, s.y, s.z}) : s.x;
    smallest = std::min(smallest, e);
  }
  return smallest;
}

}  // namespace

void State::syncForQuery() {
  if (!membersChanged && syncedAt == std::pair(world.time().frameCount(), stepsDone)) return;
  sync();
}

void State::sync() {
  membersChanged = false;
  syncedAt = {world.time().frameCount(), stepsDone};
  for (auto& b : bodies) {
    const Rigidbody& rb = *b->rigidbody;
    if (b->body && (rb.kinematic_ != b->kinematic || rb.sceneObject().layer() != b->layer)) b->partsChanged = true;
  }
  for (auto& p : colliders) syncCollider(*p);
  attachmentsChanged = false;
  for (auto& b : bodies) {
    if (b->partsChanged || !b->body) {
      rebuildBody(*b);
    } else if (b->rigidbody->settingsChanged_) {
      applySettings(*b);
    }
    teleportIfMoved(*b);
    if (b->body->isActive()) placeBodyTriggers(*b);  // a sleeping body has not moved
  }
}

void State::syncCollider(ColliderProxy& p) {
  Collider& c = *p.collider;
  // Most colliders stand still from one sync to the next: the scenery, and
  // the parts of a body (which sit still in it, whatever the body does).
  PoseStamp stamp = poseStamp(c.transform());
  if (p.role != Role::None && !attachmentsChanged && stamp == p.stamp && c.center == p.center &&
      c.isTrigger == p.trigger && c.sceneObject().layer() == p.layer && shapeParams(c, p.params.scale) == p.params)
    return;
  p.stamp = stamp;
  p.center = c.center;
  BodyProxy* body = p.body;
  bool hasRigidbody = body != nullptr;
  size_t chain = stamp.chain;
  if (attachmentsChanged || chain != p.chain || p.role == Role::None) {
    p.chain = chain;
    Rigidbody* rb = c.attachedRigidbody();
    hasRigidbody = rb != nullptr;
    body = rb ? rb->proxy_ : nullptr;
  }
  Role role = body ? (c.isTrigger ? Role::BodyTrigger : Role::Part)
                   : (hasRigidbody ? Role::None : (p.isMover ? Role::Mover : Role::Static));

  // Where the shape sits: in the world, or in its body's frame.
  Pose placed = relativePose(c.transform());
  glm::vec3 position = placed.position + placed.rotation * (placed.scale * c.center);
  glm::quat rotation = placed.rotation;
  if (body) {
    const engine::Transform& bt = body->rigidbody->transform();
    Pose bodyWorld = relativePose(bt);
    Pose r = &c.transform() == &bt ? Pose{} : relativePose(c.transform(), &bt);
    position = bodyWorld.scale * r.position + r.rotation * (bodyWorld.scale * r.scale * c.center);
    rotation = r.rotation;
  }

  ShapeParams params = shapeParams(c, placed.scale);
  int layer = c.sceneObject().layer();
  bool rebuild = role != p.role || body != p.body || !(params == p.params) || c.isTrigger != p.trigger ||
                 (layer != p.layer && role != Role::Part);
  if (rebuild) {
    detach(p);
    p.role = role;
    p.body = body;
    p.params = params;
    p.trigger = c.isTrigger;
    p.layer = layer;
    p.position = position;
    p.rotation = rotation;
    attach(p);
    return;
  }
  p.layer = layer;  // a part's layer only matters to queries
  if (position == p.position && rotation == p.rotation) return;
  p.position = position;
  p.rotation = rotation;
  placeCollider(p);
}

void State::attach(ColliderProxy& p) {
  if (p.role == Role::None) return;
  p.shape = makeShape(p.params);
  if (p.role == Role::Part) {
    auto& parts = p.body->parts;
    auto at = std::lower_bound(parts.begin(), parts.end(), p.serial,
                               [](const ColliderProxy* q, uint32_t s) { return q->serial < s; });
    parts.insert(at, &p);
    p.body->partsChanged = true;
    return;
  }
  p.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *p.object;
  o.setCollisionShape(p.shape.get());
  o.setUserPointer(&p);
  o.setUserIndex(kColliderTag);
  o.setFriction(kFriction);
  int flags = p.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
  if (p.role == Role::Static) {
    o.setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
    // Solid statics sleep so that resting bodies skip them; triggers stay
    // awake so that sleeping bodies in them keep their contacts fresh.
    o.forceActivationState(p.trigger ? ACTIVE_TAG : ISLAND_SLEEPING);
    o.setWorldTransform(toBt(p.position, p.rotation));
  } else {
    o.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    o.forceActivationState(DISABLE_DEACTIVATION);
    o.setWorldTransform(p.role == Role::BodyTrigger && p.body->body
                            ? p.body->body->getWorldTransform() * toBt(p.position, p.rotation)
                            : toBt(p.position, p.rotation));
  }
  addObject(o);
  if (p.role == Role::BodyTrigger) p.body->triggers.push_back(&p);
}

void State::detach(ColliderProxy& p) {
  switch (p.role) {
    case Role::None:
      break;
    case Role::Part: {
      std::erase(p.body->parts, &p);
      p.body->partsChanged = true;
      // The compound still points at this shape: out of the world until rebuilt.
      if (p.body->inWorld) {
        dynamics.removeRigidBody(p.body->body.get());
        p.body->inWorld = false;
      }
      break;
    }
    case Role::BodyTrigger:
      std::erase(p.body->triggers, &p);
      [[fallthrough]];
    case Role::Static:
    case Role::Mover:
      removeObject(*p.object);
      break;
  }
  p.object.reset();
  p.shape.reset();
  p.role = Role::None;
  p.body = nullptr;
  p.childIndex = -1;
}

void State::rebuildBody(BodyProxy& b) {
  Rigidbody& rb = *b.rigidbody;
  if (b.inWorld) {
    dynamics.removeRigidBody(b.body.get());
    b.inWorld = false;
  }
  std::unique_ptr<btCompoundShape> compound;
  if (!b.parts.empty()) {
    compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.parts.size()));
    for (size_t i = 0; i < b.parts.size(); ++i) {
      ColliderProxy& part = *b.parts[i];
      part.childIndex = static_cast<int>(i);
      compound->addChildShape(toBt(part.position, part.rotation), part.shape.get());
    }
  }
  btCollisionShape* shape = compound ? static_cast<btCollisionShape*>(compound.get()) : &b.empty;
  if (!b.body) {
    Pose w = relativePose(rb.transform());
    btRigidBody::btRigidBodyConstructionInfo info(std::max(rb.mass_, kMinMass), nullptr, shape);
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setWorldTransform(toBt(w.position, w.rotation));
    b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
    b.body->setUserPointer(&b);
    b.body->setUserIndex(kBodyTag);
    b.writtenPosition = w.position;
    b.writtenRotation = w.rotation;
  } else {
    b.body->setCollisionShape(shape);
  }
  rb.velocityChanged_ = true;  // a loose body's speed was ours alone
  b.compound = std::move(compound);
  b.kinematic = rb.kinematic_;
  b.layer = rb.sceneObject().layer();
  applySettings(b);
  if (!b.loose()) {
    dynamics.addRigidBody(b.body.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    b.inWorld = true;
  }
  b.partsChanged = false;
  for (ColliderProxy* t : b.triggers) placeCollider(*t);
}

void State::applySettings(BodyProxy& b) {
  Rigidbody& rb = *b.rigidbody;
  btRigidBody& body = *b.body;
  body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b.kinematic) {
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);  // after: a zero mass marks it fixed
    body.forceActivationState(DISABLE_DEACTIVATION);
    body.setGravity(btVector3(0, 0, 0));
    body.setCcdMotionThreshold(0);
  } else {
    float mass = std::max(rb.mass_, kMinMass);
    btVector3 inertia(0, 0, 0);
    if (b.compound) b.compound->calculateLocalInertia(mass, inertia);
    body.setMassProps(mass, inertia);
    body.setCollisionFlags(flags);
    if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
    body.setGravity(rb.useGravity_ ? toBt(gravity) : btVector3(0, 0, 0));
    uint32_t c = rb.constraints_;
    body.setLinearFactor(btVector3(c & kFreezePositionX ? 0 : 1, c & kFreezePositionY ? 0 : 1, c & kFreezePositionZ ? 0 : 1));
    body.setAngularFactor(btVector3(c & kFreezeRotationX ? 0 : 1, c & kFreezeRotationY ? 0 : 1, c & kFreezeRotationZ ? 0 : 1));
    body.setDamping(bulletDamping(rb.drag_, lastStep), bulletDamping(rb.angularDrag_, lastStep));
    float extent = b.parts.empty() ? 0 : smallestExtent(b);
    body.setCcdMotionThreshold(extent);
    body.setCcdSweptSphereRadius(extent * 0.8f);
  }
  body.updateInertiaTensor();
  body.setFriction(kFriction);
  body.setSleepingThresholds(kSleepLinearSpeed, kSleepAngularSpeed);
  rb.settingsChanged_ = false;
}

// A transform moved by code, or by a parent, teleports its body.
void State::teleportIfMoved(BodyProxy& b) {
  PoseStamp stamp = poseStamp(b.rigidbody->transform());
  if (stamp == b.writtenStamp) return;
  b.writtenStamp = stamp;
  Pose w = relativePose(b.rigidbody->transform());
  if (w.position == b.writtenPosition && w.rotation == b.writtenRotation) return;
  btTransform t = toBt(w.position, w.rotation);
  b.body->setWorldTransform(t);
  b.body->setInterpolationWorldTransform(t);
  if (!b.kinematic) b.body->activate(true);
  if (b.inWorld) dynamics.updateSingleAabb(b.body.get());
  b.writtenPosition = w.position;
  b.writtenRotation = w.rotation;
  placeBodyTriggers(b);
}

void State::placeCollider(ColliderProxy& p) {
  switch (p.role) {
    case Role::None:
      return;
    case Role::Part:
      if (p.body->partsChanged || !p.body->compound || p.childIndex < 0) return;  // the rebuild places it
      p.body->compound->updateChildTransform(p.childIndex, toBt(p.position, p.rotation), true);
      if (p.body->inWorld) dynamics.updateSingleAabb(p.body->body.get());
      return;
    case Role::BodyTrigger:
      if (!p.body->body) return;
      p.object->setWorldTransform(p.body->body->getWorldTransform() * toBt(p.position, p.rotation));
      break;
    case Role::Static:
    case Role::Mover:
      p.object->setWorldTransform(toBt(p.position, p.rotation));
      break;
  }
  dynamics.updateSingleAabb(p.object.get());
}

// A body's triggers follow it, and sleep with it: a pair of sleeping or
// static objects keeps its contact as it was, which is right, since neither
// has moved; an awake unit walking into a sleeping orb's trigger still counts.
void State::placeBodyTriggers(BodyProxy& b) {
  if (!b.body) return;
  int activation = b.kinematic ? DISABLE_DEACTIVATION : (b.body->isActive() ? ACTIVE_TAG : ISLAND_SLEEPING);
  for (ColliderProxy* t : b.triggers) {
    if (t->object->getActivationState() != activation) t->object->forceActivationState(activation);
    btTransform want = b.body->getWorldTransform() * toBt(t->position, t->rotation);
    if (!(want == t->object->getWorldTransform())) {
      t->object->setWorldTransform(want);
      dynamics.updateSingleAabb(t->object.get());
    }
  }
}

}  // namespace physics::detail
