#pragma once
// The Bullet floor of a world: what Bullet alone costs for the bodies the
// world's physics server holds. A mirror of bare Bullet objects, one per
// collision object of the server's Bullet world, sharing their shapes, set
// before every step to where the server's objects stand (pose, speed,
// sleep) and stepped by itself with the same settings and the same pair
// rule. Only the mirror's own steps are timed (processor time of the
// stepping thread), so the floor is the same
// bodies in the same places with everything of ours taken away.
//
// Add it to a world after its physics server exists: systems step in the
// order they were made, so the mirror copies what the server's step left.

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <unordered_map>

#include "engine/world.h"

#include "physics/world_state.h"

namespace bench {

class BulletFloor final : public engine::WorldSystem {
 public:
  // Which pairs reach the narrowphase: the physics server's own rule (the
  // same contacts as the match), or Bullet's defaults (every pair of
  // objects where one moves, as a bare Bullet program would have it).
  enum class Pairs { Ours, BulletDefaults };
  explicit BulletFloor(engine::World& world, Pairs pairs = Pairs::Ours);
  ~BulletFloor() override;

  void fixedStep(double dt) override;

  double seconds() const { return seconds_; }  // this thread's processor time in the mirror's steps
  long steps() const { return steps_; }
  size_t objects() const { return clones_.size(); }
  void reset() {
    seconds_ = 0;
    steps_ = 0;
  }

 private:
  struct PairRule : btOverlapFilterCallback {
    const physics::detail::State* state = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
  };
  struct Clone {
    std::unique_ptr<btCollisionObject> object;
    const btCollisionShape* shape = nullptr;
    bool seen = false;
  };
  Clone makeClone(const btCollisionObject& original);
  void copyState(const btCollisionObject& original, btCollisionObject& clone);
  void remove(Clone& clone);
  void mirror();

  physics::detail::State& state_;
  btDefaultCollisionConfiguration configuration_{physics::detail::arenaCollisionPools()};
  btCollisionDispatcher dispatcher_{&configuration_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld dynamics_{&dispatcher_, &broadphase_, &solver_, &configuration_};
  PairRule rule_;
  std::unordered_map<const btCollisionObject*, Clone> clones_;
  double seconds_ = 0;
  long steps_ = 0;
};

}  // namespace bench
