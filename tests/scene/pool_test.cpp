/*
 * Checks object pooling through PoolManager's static calls: copies are made from a template,
 * handed out, taken back and reused, with failures read from the world's log. The fixture opens a
 * World::Scope, which decides the world those calls act on, and its Bullet copies count their own
 * notifications. A test either lets the first Spawn make the pool or calls scenePool beforehand,
 * since a template can have only one registered pool. Deadlines are tested by running simulated
 * time to just before and just after them.
 */
#include <gtest/gtest.h>

#include "engine/particles.h"
#include "scene/pool_manager.h"
#include "scene/pool_particle.h"

using engine::SceneObject;
using engine::LogLevel;
using engine::Ref;
using engine::World;
using scene::Pool;
using scene::PoolManager;

namespace {
constexpr double kFrame = engine::Time::kFixedFrame;
// glm's quaternion constructor takes w first, so this is no rotation.
const glm::quat kIdentity(1, 0, 0, 0);

// Counts the pool notifications a copy receives.
struct Notified : engine::Behaviour {
  int spawns = 0, despawns = 0;
  // Starts false, so it turns true only if onDespawned runs while the copy is still active.
  bool activeAtDespawn = false;
  void onSpawned() override { ++spawns; }
  void onDespawned() override {
    ++despawns;
    activeAtDespawn = sceneObject().activeInTree();
  }
};

class Pools : public ::testing::Test {
 protected:
  Pools() : scope(world) {
    world.registerTemplate("Bullet", [](SceneObject& root) { root.addComponent<Notified>(); });
    world.createObject("PoolManager").addComponent<PoolManager>();
    bullet = world.templateObject("Bullet");
  }
  // The pool wakes when the build scope closes on return, so the caller gets it already registered
  // and preloaded. maxCount matters only with limit set.
  Pool& scenePool(int preLoad, bool limit = false, int maxCount = 0) {
    engine::World::BuildScope build(world);  // fields set before the pool wakes, as in a scene
    auto& pool = world.createObject("Bullets").addComponent<Pool>();
    pool.template_ = Ref<SceneObject>(bullet);
    pool.preLoad = preLoad;
    pool.limit = limit;
    pool.maxCount = maxCount;
    return pool;
  }
  SceneObject* spawn(glm::vec3 at = {}) { return PoolManager::Spawn(*bullet, at, kIdentity); }
  static std::vector<std::string> names(const std::vector<Ref<SceneObject>>& list) {
    std::vector<std::string> out;
    for (auto& r : list) out.push_back(r ? r->name() : "<gone>");
    return out;
  }
  // Declared before scope: members are destroyed in reverse order, so the scope closes while its
  // world still exists.
  World world;
  World::Scope scope;
  SceneObject* bullet = nullptr;
};
}  // namespace

TEST_F(Pools, SpawningAnUnpooledTemplateMakesAPoolOnFirstUse) {
  SceneObject* copy = spawn({1, 2, 3});
  ASSERT_NE(copy, nullptr);
  const std::string made = "Prefab not found in existing pool: Bullet New Pool has been created.";
  EXPECT_TRUE(world.log().contains(LogLevel::Debug, made));
  EXPECT_EQ(copy->name(), "Bullet(Clone)001");
  ASSERT_NE(copy->transform().parent(), nullptr);
  EXPECT_EQ(copy->transform().parent()->sceneObject().name(), "Pool Bullet");
  EXPECT_EQ(copy->transform().position(), glm::vec3(1, 2, 3));
  EXPECT_EQ(copy->component<Notified>()->spawns, 1);
  EXPECT_EQ(PoolManager::PoolFor(*bullet)->totalCount(), 1);

  // A later match makes the pool anew; the log says so only the first time.
  PoolManager::DestroyPool(*bullet);
  world.step(1.0 / 60);
  ASSERT_EQ(PoolManager::PoolFor(*bullet), nullptr);
  ASSERT_NE(spawn(), nullptr);
  EXPECT_NE(PoolManager::PoolFor(*bullet), nullptr);
  // The log is not cleared between the two spawns, so a count of one means the second pool was
  // made without the message.
  size_t said = 0;
  for (const auto& e : world.log().entries()) said += e.text == made;
  EXPECT_EQ(said, 1u);
}

TEST_F(Pools, PreloadedCopiesAreReusedOldestFirst) {
  Pool& pool = scenePool(3);
  EXPECT_EQ(names(pool.inactive), (std::vector<std::string>{"Bullet(Clone)001", "Bullet(Clone)002", "Bullet(Clone)003"}));
  for (auto& r : pool.inactive) EXPECT_FALSE(r->activeFlag());
  SceneObject* first = spawn();
  EXPECT_EQ(first->name(), "Bullet(Clone)001");
  PoolManager::Despawn(*first);
  // The idle list is a queue: 001 goes behind 002 and 003 and comes out again only after both.
  EXPECT_EQ(names(pool.inactive), (std::vector<std::string>{"Bullet(Clone)002", "Bullet(Clone)003", "Bullet(Clone)001"}));
  EXPECT_EQ(spawn()->name(), "Bullet(Clone)002");
  EXPECT_EQ(spawn()->name(), "Bullet(Clone)003");
  EXPECT_EQ(spawn()->name(), "Bullet(Clone)001");
  EXPECT_EQ(spawn()->name(), "Bullet(Clone)004") << "no idle copy left: a new one";
  EXPECT_EQ(first->component<Notified>()->despawns, 1);
  EXPECT_TRUE(first->component<Notified>()->activeAtDespawn) << "told before it is deactivated";
}

// With a cap of two, the third spawn takes the copy that has been out longest and moves it, then
// the turn passes on: a, b, a. Whoever still holds a now shares it with the new user.
TEST_F(Pools, AtTheCapLiveCopiesAreReusedInTurn) {
  Pool& pool = scenePool(0, true, 2);
  SceneObject* a = spawn({1, 0, 0});
  SceneObject* b = spawn({2, 0, 0});
  EXPECT_EQ(spawn({3, 0, 0}), a);
  EXPECT_EQ(a->transform().position(), glm::vec3(3, 0, 0));
  EXPECT_EQ(a->component<Notified>()->spawns, 2);
  EXPECT_EQ(spawn(), b);
  EXPECT_EQ(spawn(), a);
  EXPECT_EQ(pool.active.size(), 2u);
  EXPECT_EQ(pool.totalCount(), 2);
}

TEST_F(Pools, DespawningTwiceLogsAndChangesNothing) {
  Pool& pool = scenePool(0);
  SceneObject* copy = spawn();
  PoolManager::Despawn(*copy);
  // The copy is idle by now, so PoolManager finds no pool for it and logs an error instead of
  // notifying it again.
  PoolManager::Despawn(*copy);
  EXPECT_TRUE(world.log().contains(LogLevel::Error, "PoolManager couldn't find Pool for instance: Bullet(Clone)001"));
  EXPECT_EQ(pool.inactive.size(), 1u);
  EXPECT_EQ(copy->component<Notified>()->despawns, 1);
  pool.Despawn(*copy);
  EXPECT_TRUE(world.log().contains(LogLevel::Warning, "Can't despawn - Instance not found: Bullet(Clone)001 in Pool Bullets"));
}

TEST_F(Pools, TimedDespawn) {
  Pool& pool = scenePool(0);
  SceneObject* now = spawn();
  PoolManager::Despawn(*now, 0);
  EXPECT_FALSE(now->activeFlag()) << "zero seconds: at once";
  // A negative time acts like zero: the copy is back without any step.
  PoolManager::Despawn(*spawn(), -1);
  EXPECT_EQ(pool.active.size(), 0u);

  SceneObject* timed = spawn();
  PoolManager::Despawn(*timed, 1.0f);
  world.run(0.9);
  EXPECT_TRUE(timed->activeFlag());
  world.run(0.2);
  EXPECT_FALSE(timed->activeFlag());

  // Despawned early, the deadline finds it idle and leaves it alone.
  SceneObject* early = spawn();
  PoolManager::Despawn(*early, 0.5f);
  PoolManager::Despawn(*early);
  size_t errors = world.log().count(LogLevel::Error);
  // The pool keeps handing out its single copy, so the counter already stands at 4 here (zero,
  // negative, one-second and immediate despawns). The later check therefore compares with this
  // value, not with 1.
  int despawns = early->component<Notified>()->despawns;
  world.run(1);
  EXPECT_EQ(world.log().count(LogLevel::Error), errors);
  EXPECT_EQ(early->component<Notified>()->despawns, despawns);
}

// The deadline is set for 1.0 s; the copy goes back at 0.3 s and straight out again, is still
// active at 0.9 s and is gone by 1.1 s. An early despawn does not cancel the wait, so a quickly
// reused copy can be cut short.
TEST_F(Pools, ACopyRespawnedBeforeItsOldDeadlineGoesBackAtThatDeadline) {
  scenePool(1);
  SceneObject* copy = spawn();
  PoolManager::Despawn(*copy, 1.0f);
  world.run(0.3);
  PoolManager::Despawn(*copy);
  EXPECT_EQ(spawn(), copy);
  world.run(0.6);
  EXPECT_TRUE(copy->activeFlag());
  world.run(0.2);
  EXPECT_FALSE(copy->activeFlag()) << "the routine follows the copy, not one use of it";
}

TEST_F(Pools, DestroyOperationsNeverTouchActiveCopies) {
  Pool& pool = scenePool(2);
  SceneObject* live = spawn();
  // The first of these is preloaded copy 002; 003 and 004 are made on demand, so preLoad is no
  // upper limit.
  std::vector<SceneObject*> extra = {spawn(), spawn(), spawn()};
  for (SceneObject* o : extra) PoolManager::Despawn(*o);
  EXPECT_EQ(names(pool.inactive), (std::vector<std::string>{"Bullet(Clone)002", "Bullet(Clone)003", "Bullet(Clone)004"}));
  Ref<SceneObject> liveRef(live);
  pool.DestroyUnused(true);
  EXPECT_EQ(pool.inactive.size(), 2u) << "the first preLoad idle copies survive";
  pool.DestroyCount(1);
  EXPECT_EQ(pool.inactive.size(), 1u);
  pool.DestroyCount(5);
  EXPECT_TRUE(world.log().contains(
      LogLevel::Warning,
      "Destroy Count value: 5 is greater than inactive Count: 1. Destroying all available inactive objects of type: "
      "Bullet. Use DestroyUnused(false) instead to achieve the same."));
  EXPECT_TRUE(pool.inactive.empty());
  // A Ref turns false once its object is destroyed, so checking after a step also catches a
  // destruction that takes effect late.
  world.step(kFrame);
  EXPECT_TRUE(liveRef);
  EXPECT_EQ(pool.totalCount(), 1);
}

TEST_F(Pools, RegistryOperations) {
  scenePool(0);
  SceneObject* a = spawn();
  SceneObject* b = spawn();
  SceneObject* c = spawn();
  PoolManager::DeactivatePool(*bullet);
  for (SceneObject* o : {a, b, c}) EXPECT_FALSE(o->activeFlag()) << o->name();
  PoolManager::DestroyAllInactive(false);
  world.step(kFrame);
  EXPECT_EQ(PoolManager::PoolFor(*bullet)->totalCount(), 0);
  // Taken beforehand, because PoolFor returns null once the pool is destroyed.
  Ref<SceneObject> holder(PoolManager::PoolFor(*bullet)->sceneObject());
  PoolManager::DestroyPool(*bullet);
  world.step(kFrame);
  EXPECT_FALSE(holder);
  EXPECT_EQ(PoolManager::PoolFor(*bullet), nullptr);
  spawn();
  PoolManager::DestroyAllPools();
  EXPECT_TRUE(PoolManager::Pools().Pools.empty());
}

TEST_F(Pools, EveryFailureIsLoggedAtItsLevel) {
  SceneObject& orphan = world.createObject("Orphan");
  SceneObject& stray = world.createObject("Stray");
  struct Case {
    std::function<void()> act;
    LogLevel level;
    std::string text;
  };
  // Order matters: the second case registers the Bullet pool. Without it CreatePool would find no
  // duplicate and PoolFor would return null.
  std::vector<Case> cases = {
      {[&] { PoolManager::Add(world.createObject("Empty").addComponent<Pool>()); }, LogLevel::Error,
       "Prefab of pool: Empty is empty! Can't add pool to Pools Dictionary."},
      {[&] {
         scenePool(0);
         scenePool(0);
       },
       LogLevel::Error, "Pool with prefab Bullet has already been added to Pools Dictionary."},
      {[&] { world.createObject("NoTemplate").addComponent<Pool>().PreLoad(); }, LogLevel::Warning,
       "Prefab in pool empty! No Preload happening. Please check references."},
      {[&] { PoolManager::CreatePool(*bullet, 0, false, 0); }, LogLevel::Error,
       "Pool Manager already contains Pool for prefab: Bullet"},
      {[&] { PoolManager::PoolFor(*bullet)->Despawn(stray); }, LogLevel::Warning,
       "Can't despawn - Instance not found: Stray in Pool Bullets"},
      {[&] { PoolManager::Despawn(stray); }, LogLevel::Error, "PoolManager couldn't find Pool for instance: Stray"},
      {[&] { PoolManager::DeactivatePool(orphan); }, LogLevel::Error,
       "PoolManager couldn't find Pool for prefab to deactivate: Orphan"},
      {[&] { PoolManager::DestroyPool(orphan); }, LogLevel::Error,
       "PoolManager couldn't find Pool for prefab to destroy: Orphan"},
  };
  for (auto& c : cases) {
    // Cleared so that the text found comes from this case and not an earlier one.
    world.log().clear();
    c.act();
    EXPECT_TRUE(world.log().contains(c.level, c.text)) << c.text;
  }
  EXPECT_EQ(PoolManager::Pools().Pools.size(), 1u) << "the first pool stays registered";
}

TEST_F(Pools, TheRegistryEmptiesWithItsSceneAndIsPerWorld) {
  world.registerScene(1, "Match", [](World& w) { w.createObject("PoolManager").addComponent<PoolManager>(); });
  spawn();
  EXPECT_EQ(PoolManager::Pools().Pools.size(), 1u);
  World other;
  {
    // Static calls follow the innermost scope, so they reach the fixture's world again after this
    // block.
    World::Scope in(other);
    EXPECT_TRUE(PoolManager::Pools().Pools.empty()) << "pools are local to each peer";
  }
  world.loadSceneNow(1);
  EXPECT_TRUE(PoolManager::Pools().Pools.empty());
}

TEST_F(Pools, ParticleEffectsDespawnWhenTheirLongestSystemEnds) {
  struct Case {
    float delay;
    double expectGone;
  };
  // With delay 0 the component takes the longest duration, the child's 2.0 s over the root's 1.5
  // s, and writes it back to delay. A delay of 0.5 set by hand stands, though the systems last
  // longer.
  for (Case c : {Case{0, 2.0}, Case{0.5f, 0.5}}) {
    // The names differ (Spark0.000000 and Spark0.500000), giving the two cases separate templates
    // and pools.
    std::string name = "Spark" + std::to_string(c.delay);
    world.registerTemplate(name, [&, delay = c.delay](SceneObject& root) {
      root.addComponent<engine::ParticleSystem>().main.duration = 1.5f;
      SceneObject& child = world.createObject("trail", &root.transform());
      child.addComponent<engine::ParticleSystem>().main.duration = 2.0f;
      root.addComponent<scene::PoolParticle>().delay = delay;
    });
    SceneObject* effect = PoolManager::Spawn(*world.templateObject(name), {}, kIdentity);
    auto* particle = effect->component<scene::PoolParticle>();
    EXPECT_FLOAT_EQ(particle->delay, static_cast<float>(c.expectGone));
    EXPECT_TRUE(particle->pSystems[1]->isPlaying());
    world.run(c.expectGone - 0.05);
    EXPECT_TRUE(effect->activeFlag()) << name;
    world.run(0.1);
    EXPECT_FALSE(effect->activeFlag()) << name;
    uint32_t firstSeed = particle->pSystems[0]->randomSeed;
    // This spawn reuses the idle copy, so particle still points at the effect in use and its old
    // and new seeds can be compared.
    PoolManager::Spawn(*world.templateObject(name), {}, kIdentity);
    EXPECT_NE(particle->pSystems[0]->randomSeed, firstSeed) << "a fresh seed each spawn";
  }
}
