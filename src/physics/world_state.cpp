// The physics server's state: Bullet's world, the proxies of the components
// and which pairs of them may touch.
#include "physics/world_state.h"

#include <algorithm>

#include "physics/character_mover.h"

namespace physics::detail {

namespace {

const ColliderProxy* colliderProxy(const btCollisionObject* o) {
  return o->getUserIndex() == kColliderTag ? static_cast<const ColliderProxy*>(o->getUserPointer()) : nullptr;
}
const BodyProxy* bodyProxy(const btCollisionObject* o) {
  return o->getUserIndex() == kBodyTag ? static_cast<const BodyProxy*>(o->getUserPointer()) : nullptr;
}

// What the pair filter needs to know about one side.
struct Side {
  const BodyProxy* body = nullptr;  // the rigid body it belongs to, if any
  int layer = 0;
  bool trigger = false;
  bool moves = false;    // has a rigid body or is a character mover
  bool dynamic = false;  // simulated: a non-kinematic rigid body with solid colliders
  bool ghost = false;    // a rigid body without solid colliders: touches nothing itself
};

Side sideOf(const btCollisionObject* o) {
  Side s;
  if (const BodyProxy* b = bodyProxy(o)) {
    s.body = b;
    s.layer = b->layer;
    s.moves = true;
    s.ghost = b->parts.empty();
    s.dynamic = !b->kinematic && !s.ghost;
  } else if (const ColliderProxy* c = colliderProxy(o)) {
    s.body = c->body;
    s.layer = c->layer;
    s.trigger = c->trigger;
    s.moves = c->body != nullptr || c->isMover;
  }
  return s;
}

}  // namespace

btDefaultCollisionConstructionInfo arenaCollisionPools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 512;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
  return info;
}

PoseStamp poseStamp(const engine::Transform& t) {
  PoseStamp s{0, t.changeCount()};
  for (const engine::Transform* up = t.parent(); up; up = up->parent()) {
    s.chain = s.chain * 31 + std::hash<const void*>{}(up);
    s.changes += up->changeCount();
  }
  return s;
}

Pose relativePose(const engine::Transform& t, const engine::Transform* ancestor) {
  Pose p{t.localPosition(), t.localRotation(), t.localScale()};
  for (const engine::Transform* up = t.parent(); up && up != ancestor; up = up->parent()) {
    p.position = up->localPosition() + up->localRotation() * (up->localScale() * p.position);
    p.rotation = up->localRotation() * p.rotation;
    p.scale = up->localScale() * p.scale;
  }
  return p;
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* pa, btBroadphaseProxy* pb) const {
  Side a = sideOf(static_cast<const btCollisionObject*>(pa->m_clientObject));
  Side b = sideOf(static_cast<const btCollisionObject*>(pb->m_clientObject));
  if (a.body && a.body == b.body) return false;  // a body never touches itself
  if (!state->layersCollide(a.layer, b.layer)) return false;
  if (a.trigger || b.trigger) return a.moves || b.moves;
  if (a.ghost || b.ghost) return false;
  // Solid contacts matter only where the solver moves something.
  return a.dynamic || b.dynamic;
}

State::State(engine::World& w) : world(w) {
  collisionMatrix.fill(~uint32_t{0});
  filter.state = this;
  dynamics.getPairCache()->setOverlapFilterCallback(&filter);
  dynamics.setGravity(toBt(gravity));
  // Static colliders are refreshed by hand when code moves them.
  dynamics.setForceUpdateAllAabbs(false);
  // Units are placed by code, often a little into a wall: push every overlap
  // out within a few steps, moving the body without giving it speed (split
  // impulse), so that it neither sinks in nor bounces back.
  dynamics.getSolverInfo().m_erp2 = 0.8f;
  dynamics.getSolverInfo().m_splitImpulsePenetrationThreshold = 0;
}

State::~State() {
  contacts.clear();
  for (auto& p : colliders) {
    detach(*p);
    p->collider->handle = nullptr;
  }
  for (auto& b : bodies) {
    if (b->inWorld) dynamics.removeRigidBody(b->body.get());
    b->rigidbody->proxy_ = nullptr;
  }
}

// ---- registration ----

void State::addCollider(Collider& collider) {
  if (collider.handle) return;
  membersChanged = true;
  auto p = std::make_unique<ColliderProxy>();
  p->collider = &collider;
  p->serial = nextSerial++;
  p->isMover = dynamic_cast<CharacterMover*>(&collider) != nullptr;
  collider.handle = p.get();
  colliders.push_back(std::move(p));
}

void State::removeCollider(Collider& collider) {
  auto* p = static_cast<ColliderProxy*>(collider.handle);
  if (!p) return;
  membersChanged = true;
  collider.handle = nullptr;
  detach(*p);
  auto it = std::find_if(colliders.begin(), colliders.end(), [p](auto& q) { return q.get() == p; });
  std::unique_ptr<ColliderProxy> owned = std::move(*it);
  colliders.erase(it);
  // Last, because the callbacks may enable and disable other colliders.
  endContacts(*owned);
}

void State::addBody(Rigidbody& rigidbody) {
  if (rigidbody.proxy_) return;
  membersChanged = true;
  auto b = std::make_unique<BodyProxy>();
  b->rigidbody = &rigidbody;
  b->serial = nextSerial++;
  rigidbody.proxy_ = b.get();
  rigidbody.settingsChanged_ = true;
  bodies.push_back(std::move(b));
  attachmentsChanged = true;
}

void State::removeBody(Rigidbody& rigidbody) {
  BodyProxy* b = rigidbody.proxy_;
  if (!b) return;
  membersChanged = true;
  rigidbody.proxy_ = nullptr;
  attachmentsChanged = true;
  // Its colliders leave the simulation until they find their next body.
  std::vector<ColliderProxy*> carried = b->parts;
  carried.insert(carried.end(), b->triggers.begin(), b->triggers.end());
  std::vector<uint32_t> serials;
  for (ColliderProxy* p : carried) {
    detach(*p);
    serials.push_back(p->serial);
  }
  if (b->inWorld) dynamics.removeRigidBody(b->body.get());
  auto it = std::find_if(bodies.begin(), bodies.end(), [b](auto& q) { return q.get() == b; });
  bodies.erase(it);
  // By serial, since a leave callback may remove colliders of the list.
  for (uint32_t serial : serials) {
    auto p = std::find_if(colliders.begin(), colliders.end(), [serial](auto& q) { return q->serial == serial; });
    if (p != colliders.end()) endContacts(**p);
  }
}

void State::setLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return;
  auto set = [&](int x, int y) {
    if (collide)
      collisionMatrix[static_cast<size_t>(x)] |= 1u << y;
    else
      collisionMatrix[static_cast<size_t>(x)] &= ~(1u << y);
  };
  set(a, b);
  set(b, a);
  membersChanged = true;
  // The broadphase only asks the filter when a pair first overlaps: put every
  // object in again so the new matrix applies to pairs already overlapping.
  for (auto& p : colliders)
    if (p->object && p->object->getBroadphaseHandle()) {
      removeObject(*p->object);
      addObject(*p->object);
    }
  for (auto& body : bodies)
    if (body->inWorld) {
      dynamics.removeRigidBody(body->body.get());
      dynamics.addRigidBody(body->body.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    }
}

void State::setGravity(glm::vec3 g) {
  gravity = g;
  dynamics.setGravity(toBt(g));
  for (auto& b : bodies) b->rigidbody->settingsChanged_ = true;
}

void State::addObject(btCollisionObject& object) {
  dynamics.addCollisionObject(&object, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
}

void State::removeObject(btCollisionObject& object) { dynamics.removeCollisionObject(&object); }

// ---- lookups shared by contacts and queries ----

ColliderProxy* State::proxyOf(const btCollisionObject* object, int childIndex) const {
  if (object->getUserIndex() == kColliderTag) return static_cast<ColliderProxy*>(object->getUserPointer());
  if (object->getUserIndex() != kBodyTag) return nullptr;
  auto* b = static_cast<const BodyProxy*>(object->getUserPointer());
  if (b->parts.empty()) return nullptr;
  size_t i = childIndex >= 0 && static_cast<size_t>(childIndex) < b->parts.size() ? static_cast<size_t>(childIndex) : 0;
  return b->parts[i];
}

Collider* State::colliderOf(const btCollisionObject* object, int childIndex) const {
  ColliderProxy* p = proxyOf(object, childIndex);
  return p ? p->collider : nullptr;
}

bool State::accepts(const Collider& c, const QueryFilter& f) const {
  if (c.isTrigger && f.triggers == QueryTriggers::Ignore) return false;
  return maskHas(f.mask, c.sceneObject().layer());
}

// Whether any collider of the object could pass the filter; the exact test
// per collider comes with each result.
bool State::mayHit(const btCollisionObject* object, const QueryFilter& f) const {
  if (object == f.ignore) return false;
  if (const ColliderProxy* c = colliderProxy(object)) return accepts(*c->collider, f);
  if (const BodyProxy* b = bodyProxy(object))
    return std::any_of(b->parts.begin(), b->parts.end(), [&](ColliderProxy* p) { return accepts(*p->collider, f); });
  return false;
}

}  // namespace physics::detail
