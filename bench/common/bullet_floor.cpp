/*
 * Keeps a second Bullet world in line with the physics server's and times only its own stepping.
 * Each fixedStep first calls mirror, which drops stale clones, makes new ones through makeClone
 * and refreshes the rest through copyState; then it steps dynamics_ once and adds the thread's
 * time to seconds_. A clone's user pointer leads to its original, which PairRule follows to ask
 * the server's filter, so originals must still be in the server's world whenever pairs are tested.
 */
#include "common/bullet_floor.h"

#include <ctime>
#include <vector>

#include "physics/physics_world.h"
#include "physics/world_state.h"

namespace bench {

namespace {

// Processor time of this thread, so that another program on the core does not count.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

const btCollisionObject* originalOf(const btBroadphaseProxy* p) {
  return static_cast<const btCollisionObject*>(static_cast<const btCollisionObject*>(p->m_clientObject)->getUserPointer());
}

}  // namespace

BulletFloor::BulletFloor(engine::World& world, Pairs pairs) : state_(world.system<physics::PhysicsWorld>().state()) {
  rule_.state = &state_;
  if (pairs == Pairs::Ours) dynamics_.getPairCache()->setOverlapFilterCallback(&rule_);
  dynamics_.setGravity(state_.dynamics.getGravity());
  dynamics_.setForceUpdateAllAabbs(state_.dynamics.getForceUpdateAllAabbs());
}

// The clones must leave dynamics_ here: clones_ is declared after it and so destroyed first, which
// would leave the world holding dead pointers.
BulletFloor::~BulletFloor() {
  for (auto& [original, clone] : clones_) remove(clone);
}

// The pair is handed on exactly when the server's own rule hands on the
// pair of the originals.
bool BulletFloor::PairRule::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
  return state->filter.needBroadphaseCollision(const_cast<btCollisionObject*>(originalOf(a))->getBroadphaseHandle(),
                                               const_cast<btCollisionObject*>(originalOf(b))->getBroadphaseHandle());
}

BulletFloor::Clone BulletFloor::makeClone(const btCollisionObject& original) {
  Clone made;
  made.shape = original.getCollisionShape();
  auto* shape = const_cast<btCollisionShape*>(made.shape);
  const btBroadphaseProxy* handle = original.getBroadphaseHandle();
  if (const btRigidBody* body = btRigidBody::upcast(&original)) {
    btScalar inverse = body->getInvMass();
    btVector3 inertia = body->getInvInertiaDiagLocal();
    // Bullet stores inverses but the construction info wants the plain values: an inverse of 0.25
    // becomes 4, and 0 (static, or a locked axis) stays 0 instead of dividing by zero.
    for (int i = 0; i < 3; ++i) inertia[i] = inertia[i] != 0 ? 1 / inertia[i] : 0;
    btRigidBody::btRigidBodyConstructionInfo info(inverse != 0 ? 1 / inverse : 0, nullptr, shape, inertia);
    auto clone = std::make_unique<btRigidBody>(info);
    // The flags must be set before addRigidBody, which replaces the body's gravity with the
    // world's unless BT_DISABLE_WORLD_GRAVITY is among them.
    clone->setFlags(body->getFlags());
    clone->setLinearFactor(body->getLinearFactor());
    clone->setAngularFactor(body->getAngularFactor());
    clone->setDamping(body->getLinearDamping(), body->getAngularDamping());
    clone->setGravity(body->getGravity());
    clone->setSleepingThresholds(body->getLinearSleepingThreshold(), body->getAngularSleepingThreshold());
    clone->setCcdMotionThreshold(body->getCcdMotionThreshold());
    clone->setCcdSweptSphereRadius(body->getCcdSweptSphereRadius());
    made.object = std::move(clone);
  } else {
    made.object = std::make_unique<btCollisionObject>();
    made.object->setCollisionShape(shape);
  }
  btCollisionObject& o = *made.object;
  // Adding the clone below can test pairs at once, and the pair rule reads this pointer, so it is
  // set first.
  o.setUserPointer(const_cast<btCollisionObject*>(&original));
  o.setCollisionFlags(original.getCollisionFlags());
  o.setFriction(original.getFriction());
  o.setRestitution(original.getRestitution());
  // The pose has to be right before the add, because Bullet computes the new proxy's bounding box
  // from it.
  copyState(original, o);
  if (auto* body = btRigidBody::upcast(&o))
    dynamics_.addRigidBody(body, handle->m_collisionFilterGroup, handle->m_collisionFilterMask);
  else
    dynamics_.addCollisionObject(&o, handle->m_collisionFilterGroup, handle->m_collisionFilterMask);
  return made;
}

void BulletFloor::copyState(const btCollisionObject& original, btCollisionObject& clone) {
  clone.setWorldTransform(original.getWorldTransform());
  clone.setInterpolationWorldTransform(original.getInterpolationWorldTransform());
  // The forced form is needed because setActivationState leaves an object alone once its
  // deactivation or simulation is disabled.
  clone.forceActivationState(original.getActivationState());
  clone.setDeactivationTime(original.getDeactivationTime());
  if (const btRigidBody* body = btRigidBody::upcast(&original)) {
    auto& b = static_cast<btRigidBody&>(clone);
    b.setLinearVelocity(body->getLinearVelocity());
    b.setAngularVelocity(body->getAngularVelocity());
    b.setInterpolationLinearVelocity(body->getInterpolationLinearVelocity());
    b.setInterpolationAngularVelocity(body->getInterpolationAngularVelocity());
  }
}

// Only takes the clone out of dynamics_; the object lives until its entry in clones_ goes, so this
// must come before the erase.
void BulletFloor::remove(Clone& clone) {
  if (auto* body = btRigidBody::upcast(clone.object.get()))
    dynamics_.removeRigidBody(body);
  else
    dynamics_.removeCollisionObject(clone.object.get());
}

// Works in three passes: mark, drop, then add or refresh. If the server holds A and B while
// clones_ holds B and C, C is removed, A is cloned and B gets its state copied.
void BulletFloor::mirror() {
  // Clones of objects that went (or whose shape changed) leave first: a new
  // clone meets the others as it comes in, and their originals must still be there.
  for (auto& [original, clone] : clones_) clone.seen = false;
  const btCollisionObjectArray& objects = state_.dynamics.getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i)
    if (auto it = clones_.find(objects[i]); it != clones_.end() && it->second.shape == objects[i]->getCollisionShape())
      it->second.seen = true;
  for (auto it = clones_.begin(); it != clones_.end();) {
    if (it->second.seen) {
      ++it;
      continue;
    }
    remove(it->second);
    it = clones_.erase(it);
  }
  for (int i = 0; i < objects.size(); ++i) {
    const btCollisionObject* original = objects[i];
    auto it = clones_.find(original);
    if (it == clones_.end()) {
      clones_.emplace(original, makeClone(*original));
      continue;
    }
    copyState(*original, *it->second.object);
    const btBroadphaseProxy* handle = original->getBroadphaseHandle();
    btBroadphaseProxy* mine = it->second.object->getBroadphaseHandle();
    // Without the callback (Pairs::BulletDefaults), Bullet's own test reads these two fields from
    // the clones' proxies, so changes on the server's side have to be carried over.
    mine->m_collisionFilterGroup = handle->m_collisionFilterGroup;
    mine->m_collisionFilterMask = handle->m_collisionFilterMask;
  }
  dynamics_.getSolverInfo() = state_.dynamics.getSolverInfo();
}

void BulletFloor::fixedStep(double dt) {
  mirror();
  auto step = static_cast<btScalar>(dt);
  double start = threadSeconds();
  // Zero as the substep limit makes Bullet take one step of exactly dt; a positive limit would
  // collect time between calls and could run none or several substeps.
  dynamics_.stepSimulation(step, 0, step);
  seconds_ += threadSeconds() - start;
  ++steps_;
}

}  // namespace bench
