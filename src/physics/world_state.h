#pragma once
// Private to src/physics: the Bullet side of the physics server. Components
// and game code never see these types.
//
// Every enabled collider has a ColliderProxy and every enabled rigid body a
// BodyProxy. The solid colliders of a rigid body are the children of one
// compound shape on its btRigidBody; every other collider (static geometry,
// the triggers of a rigid body, character movers) is a btCollisionObject of
// its own. Proxies are (re)built lazily before each physics step and query,
// because a component's fields are set after it is enabled.

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "engine/world.h"
#include "physics/collider.h"
#include "physics/layers.h"
#include "physics/queries.h"
#include "physics/rigidbody.h"

namespace physics::detail {

inline btVector3 toBt(glm::vec3 v) { return {v.x, v.y, v.z}; }
inline glm::vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat toGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// Position, rotation and scale, composed without shear.
struct Pose {
  glm::vec3 position{0};
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 scale{1};
  bool operator==(const Pose&) const = default;
};
// The pose of t relative to its ancestor (the world pose when ancestor is null).
Pose relativePose(const engine::Transform& t, const engine::Transform* ancestor = nullptr);

// What a world pose is made of: which ancestors the transform has, and how
// often it or any of them changed. While the stamp stays the same, so does
// every pose along the chain, and nothing needs computing again.
struct PoseStamp {
  size_t chain = 0;  // the ancestors (not the transform itself)
  uint64_t changes = ~uint64_t{0};
  bool operator==(const PoseStamp&) const = default;
};
PoseStamp poseStamp(const engine::Transform& t);
inline btTransform toBt(glm::vec3 position, glm::quat rotation) { return btTransform(toBt(rotation), toBt(position)); }

// What a collider's shape is built from; a change rebuilds it.
struct ShapeParams {
  Collider::Shape shape = Collider::Shape::Box;
  glm::vec3 size{0};  // box size, or (radius, height, 0)
  glm::vec3 scale{1};
  bool operator==(const ShapeParams&) const = default;
};

enum class Role : uint8_t {
  None,         // not simulated (its rigid body is disabled, or not built yet)
  Static,       // fixed scene geometry or a fixed trigger
  Part,         // a solid child of a rigid body's compound shape
  BodyTrigger,  // a trigger carried by a rigid body
  Mover,        // a character mover's capsule
};

// Stored in btCollisionObject::userIndex to tell what userPointer holds.
enum ObjectTag : int { kColliderTag = 1, kBodyTag = 2, kQueryTag = 3 };

struct BodyProxy;

struct ColliderProxy {
  Collider* collider = nullptr;
  uint32_t serial = 0;
  bool isMover = false;
  Role role = Role::None;
  BodyProxy* body = nullptr;
  size_t chain = 0;  // the ancestors when the body was looked up
  bool trigger = false;
  int layer = 0;
  ShapeParams params;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;  // own object; null for a Part
  int childIndex = -1;                        // in the body's compound, for a Part
  // World pose of the shape (Static, Mover) or its pose in the body (Part, BodyTrigger).
  glm::vec3 position{0};
  glm::quat rotation{1, 0, 0, 0};
  // What that pose was last computed from: the collider's transform and its offset.
  PoseStamp stamp;
  glm::vec3 center{0};
};

struct BodyProxy {
  Rigidbody* rigidbody = nullptr;
  uint32_t serial = 0;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  btEmptyShape empty;  // the shape of a loose body
  std::vector<ColliderProxy*> parts;
  std::vector<ColliderProxy*> triggers;
  bool partsChanged = true;
  // In Bullet's world; a body without solid colliders touches nothing itself,
  // so it stays out and we move it (its triggers are objects of their own).
  bool inWorld = false;
  bool loose() const { return parts.empty(); }
  bool kinematic = false;
  int layer = 0;
  // The world pose the physics step last gave the transform; any other pose
  // means code moved it.
  glm::vec3 writtenPosition{0};
  glm::quat writtenRotation{1, 0, 0, 0};
  PoseStamp writtenStamp;  // the transform's stamp when that pose was read
};

// A trigger collider touching another collider. a has the lower serial.
struct Contact {
  uint64_t key = 0;
  ColliderProxy* a = nullptr;
  ColliderProxy* b = nullptr;
  bool announced = false;  // the enter callback has gone out
};

// A trigger callback waiting to go out.
struct TriggerEvent {
  uint64_t key = 0;
  engine::Ref<Collider> a, b;
  bool enter = false;
};

struct State;

// Decides which pairs of objects the broadphase hands to the narrowphase.
struct PairFilter : btOverlapFilterCallback {
  const State* state = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

// What a query looks for.
struct QueryFilter {
  LayerMask mask = kAllLayers;
  QueryTriggers triggers = QueryTriggers::Collide;
  const btCollisionObject* ignore = nullptr;
};

// Bullet's pools of contact manifolds and collision algorithms, sized for one
// arena: a match keeps a couple of hundred pairs in contact, and Bullet's own
// default of 4096 of each is 4 MB a world. Past the pools Bullet takes from
// the heap, so a busier scene only costs allocations.
btDefaultCollisionConstructionInfo arenaCollisionPools();

struct State {
  explicit State(engine::World& world);
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // ---- registration (world_state.cpp) ----
  void addCollider(Collider& collider);
  void removeCollider(Collider& collider);
  void addBody(Rigidbody& rigidbody);
  void removeBody(Rigidbody& rigidbody);
  void setLayerCollision(int a, int b, bool collide);
  void setGravity(glm::vec3 gravity);

  // ---- stepping (world_sync.cpp, world_step.cpp) ----
  // Brings every proxy up to date with its component and transform.
  void sync();
  // The same, for a query: at most once per frame and physics step, unless
  // colliders or bodies came or went since.
  void syncForQuery();
  void step(float dt);

  // ---- contacts (world_triggers.cpp) ----
  void updateTriggers();
  // Ends the proxy's contacts, with leave callbacks for the announced ones.
  void endContacts(const ColliderProxy& proxy);
  void post(std::vector<TriggerEvent> events);

  // ---- queries (world_queries.cpp) ----
  std::optional<RaycastHit> raycast(glm::vec3 origin, glm::vec3 direction, float distance, const QueryFilter& f);
  // The first hit of the shape moved along direction. Unless keepStartOverlaps,
  // colliders the shape overlaps where it starts are passed through.
  std::optional<RaycastHit> sweep(const btConvexShape& shape, const btTransform& from, glm::vec3 direction,
                                  float distance, const QueryFilter& f, bool keepStartOverlaps = false);
  std::vector<Collider*> overlap(const btCollisionShape& shape, const btTransform& where, const QueryFilter& f);
  // Contacts of a shape placed at `where`, for a character mover's recovery.
  struct Penetration {
    glm::vec3 normal;  // out of the other collider
    float depth;
  };
  std::vector<Penetration> penetrations(const btCollisionShape& shape, const btTransform& where,
                                        const QueryFilter& f);

  // ---- shared helpers ----
  Collider* colliderOf(const btCollisionObject* object, int childIndex) const;
  ColliderProxy* proxyOf(const btCollisionObject* object, int childIndex) const;
  bool mayHit(const btCollisionObject* object, const QueryFilter& f) const;
  bool accepts(const Collider& collider, const QueryFilter& f) const;
  bool layersCollide(int a, int b) const { return (collisionMatrix[static_cast<size_t>(a & 31)] >> (b & 31)) & 1u; }

  engine::World& world;
  btDefaultCollisionConfiguration configuration{arenaCollisionPools()};
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &configuration};
  PairFilter filter;

  glm::vec3 gravity{0, -9.81f, 0};
  std::array<uint32_t, kLayerCount> collisionMatrix{};
  float lastStep = static_cast<float>(engine::Time::kFixedStep);
  uint32_t nextSerial = 1;
  bool attachmentsChanged = true;  // a rigid body came or went: colliders look theirs up again
  bool membersChanged = true;      // a collider or body came or went since the last sync
  uint64_t stepsDone = 0;
  std::pair<int, uint64_t> syncedAt{-1, 0};  // frame and step of the last sync
  std::vector<std::unique_ptr<ColliderProxy>> colliders;  // in registration order
  std::vector<std::unique_ptr<BodyProxy>> bodies;
  std::vector<Contact> contacts;  // sorted by key
  std::vector<Contact> touchingScratch, nextScratch;  // updateTriggers' working lists
  std::deque<TriggerEvent> pendingEvents;
  bool dispatching = false;

 private:
  // world_sync.cpp
  void syncCollider(ColliderProxy& p);
  void attach(ColliderProxy& p);
  void detach(ColliderProxy& p);
  void rebuildBody(BodyProxy& b);
  void applySettings(BodyProxy& b);
  void teleportIfMoved(BodyProxy& b);
  void placeCollider(ColliderProxy& p);
  void placeBodyTriggers(BodyProxy& b);
  void addObject(btCollisionObject& object);
  void removeObject(btCollisionObject& object);
  // world_step.cpp
  void drive(BodyProxy& b, float dt);
  void moveLoose(BodyProxy& b, float dt);
  void writeBack(BodyProxy& b);
};

// The shape of a collider as built from its parameters.
std::unique_ptr<btCollisionShape> makeShape(const ShapeParams& params);
ShapeParams shapeParams(const Collider& collider, glm::vec3 worldScale);

}  // namespace physics::detail
