// Ray casts, shape sweeps and overlaps against the Bullet world, filtered by
// layer mask and trigger flag per collider (a compound body's children each
// keep their own layer). The callers sync the world first.
#include <algorithm>

#include "physics/world_state.h"

namespace physics::detail {

namespace {

// Bullet cannot cast to infinity; nothing in an arena is this far.
constexpr float kLongestQuery = 1e4f;

// For a compound shape Bullet puts the child's index in m_triangleIndex. Without shape info the
// result is -1, for an object that is a single shape.
int childOf(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

// Keeps the nearest hit that passes the filter. Bullet may report hits in any order, so each one
// is compared with the closest so far.
struct RayCallback : btCollisionWorld::RayResultCallback {
  RayCallback(const State& s, const QueryFilter& f) : state(s), filter(f) {}
  // A coarse test on the whole object. The children of a compound can differ in layer and trigger
  // flag, so addSingleResult checks the collider itself again.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return state.mayHit(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    Collider* c = state.colliderOf(r.m_collisionObject, childOf(r.m_localShapeInfo));
    // Returning the old fraction leaves the ray at its present length, so a rejected collider does
    // not hide one behind it: with a filtered-out collider at 0.3 and a wall at 0.6, the wall is
    // still found.
    if (!c || !state.accepts(*c, filter) || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    collider = c;
    // Bullet says per hit which space the normal is in; a local one is turned by the object's
    // rotation.
    normal = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
  const State& state;
  const QueryFilter& filter;
  Collider* collider = nullptr;
  btVector3 normal{0, 0, 0};
};

// The sweep counterpart of RayCallback, with a list of colliders to pass over. It holds references
// to the filter and the list, so both must outlive the sweep.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  SweepCallback(const State& s, const QueryFilter& f, const std::vector<Collider*>& skip)
      : state(s), filter(f), overlapping(skip) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return state.mayHit(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    Collider* c = state.colliderOf(r.m_hitCollisionObject, childOf(r.m_localShapeInfo));
    if (!c || !state.accepts(*c, filter) || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    // A collider overlapped at the start would otherwise be reported at or near fraction 0 and
    // hide everything farther along.
    if (std::find(overlapping.begin(), overlapping.end(), c) != overlapping.end()) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    collider = c;
    // Despite the field's name, Bullet gives this point in world space, so it needs no transform.
    point = r.m_hitPointLocal;
    normal = normalInWorldSpace ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
  const State& state;
  const QueryFilter& filter;
  const std::vector<Collider*>& overlapping;
  Collider* collider = nullptr;
  btVector3 point{0, 0, 0};
  btVector3 normal{0, 0, 0};
};

// Hands every touching point between the query object and the world to `found`.
template <class Found>
struct ContactCallback : btCollisionWorld::ContactResultCallback {
  ContactCallback(const State& s, const QueryFilter& f, const btCollisionObject& q, Found fn)
      : state(s), filter(f), query(q), found(std::move(fn)) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return state.mayHit(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    // Bullet also reports pairs that are close but still apart, with a positive distance. Exactly
    // touching, distance 0, counts as contact.
    if (cp.getDistance() > 0) return 0;
    // The query object can come in either place of the pair; its place decides which index names
    // the child and which way the normal must face.
    bool queryFirst = w0->getCollisionObject() == &query;
    const btCollisionObject* other = queryFirst ? w1->getCollisionObject() : w0->getCollisionObject();
    Collider* c = state.colliderOf(other, queryFirst ? index1 : index0);
    if (!c || !state.accepts(*c, filter)) return 0;
    // Bullet's normal points from the second object towards the first.
    glm::vec3 n = toGlm(cp.m_normalWorldOnB);
    // The normal passed on points from the collider towards the query shape, the way to push the
    // shape out, and the depth is positive: a distance of -0.1 becomes 0.1.
    found(*c, queryFirst ? n : -n, -cp.getDistance());
    return 0;
  }
  const State& state;
  const QueryFilter& filter;
  const btCollisionObject& query;
  Found found;
};

template <class Found>
void touches(State& s, const btCollisionShape& shape, const btTransform& where, const QueryFilter& f, Found found) {
  // A temporary object that is never added to the world; contactTest needs one to carry the shape
  // and its pose.
  btCollisionObject query;
  // Bullet takes a non-const pointer here, hence the cast.
  query.setCollisionShape(const_cast<btCollisionShape*>(&shape));
  query.setWorldTransform(where);
  query.setUserIndex(kQueryTag);
  ContactCallback<Found> callback(s, f, query, std::move(found));
  s.dynamics.contactTest(&query, callback);
}

// Stable across runs: object creation order, then component order.
bool queryOrder(const Collider* a, const Collider* b) {
  if (a->sceneObject().id() != b->sceneObject().id()) return a->sceneObject().id() < b->sceneObject().id();
  auto& list = a->sceneObject().components();
  // Searches the component list for the collider's place. This runs just for two colliders on the
  // same object, where the ids cannot tell them apart.
  auto at = [&](const Collider* c) {
    return std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }) - list.begin();
  };
  return at(a) < at(b);
}

}  // namespace

std::optional<RaycastHit> State::raycast(glm::vec3 origin, glm::vec3 direction, float distance, const QueryFilter& f) {
  float length = glm::length(direction);
  // A zero direction cannot be normalised, and the negated test turns away a NaN distance as well
  // as zero and negative ones.
  if (length < 1e-9f || !(distance > 0)) return std::nullopt;
  direction /= length;
  // An infinite distance would make the end point infinite or NaN, so it is cut to 10000 units
  // before it is used.
  distance = std::min(distance, kLongestQuery);
  RayCallback callback(*this, f);
  dynamics.rayTest(toBt(origin), toBt(origin + direction * distance), callback);
  if (!callback.collider) return std::nullopt;
  RaycastHit hit;
  // The fraction refers to the shortened distance: for an infinite cast, a fraction of 0.0012
  // means 12 units.
  hit.distance = callback.m_closestHitFraction * distance;
  hit.point = origin + direction * hit.distance;
  hit.normal = glm::normalize(toGlm(callback.normal));
  hit.collider = callback.collider;
  return hit;
}

// Moves a convex shape in a straight line and returns its first hit. With keepStartOverlaps set,
// the overlap test is skipped and colliders already touched at the start can be reported too.
std::optional<RaycastHit> State::sweep(const btConvexShape& shape, const btTransform& from, glm::vec3 direction,
                                       float distance, const QueryFilter& f, bool keepStartOverlaps) {
  float length = glm::length(direction);
  if (length < 1e-9f || !(distance > 0)) return std::nullopt;
  direction /= length;
  distance = std::min(distance, kLongestQuery);
  // What the shape overlaps where it starts is not a hit on the way.
  std::vector<Collider*> overlapping;
  // Uses the same filter as the sweep, so the list holds the colliders that the sweep could
  // otherwise report.
  if (!keepStartOverlaps) overlapping = overlap(shape, from, f);
  btTransform to = from;
  // Only the origin changes; the shape keeps its rotation all the way.
  to.setOrigin(from.getOrigin() + toBt(direction * distance));
  SweepCallback callback(*this, f, overlapping);
  dynamics.convexSweepTest(&shape, from, to, callback);
  if (!callback.collider) return std::nullopt;
  RaycastHit hit;
  hit.distance = callback.m_closestHitFraction * distance;
  hit.point = toGlm(callback.point);
  hit.normal = glm::normalize(toGlm(callback.normal));
  hit.collider = callback.collider;
  return hit;
}

std::vector<Collider*> State::overlap(const btCollisionShape& shape, const btTransform& where, const QueryFilter& f) {
  std::vector<Collider*> found;
  touches(*this, shape, where, f, [&](Collider& c, glm::vec3, float) { found.push_back(&c); });
  // One collider can be found several times, once per contact point. Sorting brings its entries
  // together, which unique needs to drop the repeats, and also fixes the order of the result.
  std::sort(found.begin(), found.end(), queryOrder);
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

std::vector<State::Penetration> State::penetrations(const btCollisionShape& shape, const btTransform& where,
                                                    const QueryFilter& f) {
  std::vector<Penetration> found;
  touches(*this, shape, where, f, [&](Collider&, glm::vec3 normal, float depth) {
    // A contact of depth 0 needs no push and is left out. Entries are not merged, so one collider
    // can give several, one for each contact point.
    if (depth > 0) found.push_back({normal, depth});
  });
  return found;
}

}  // namespace physics::detail
