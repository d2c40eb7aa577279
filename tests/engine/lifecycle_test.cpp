/*
 * Checks the order in which a world calls the hooks of its behaviours, from waking through frames
 * to destruction. The tests build a small scene, advance it with step or run, and compare the
 * lines that hooks wrote to a Journal with an expected list, so a missing, extra or misplaced call
 * fails. Where set-up writes lines too, the journal is often cleared first. The journal is
 * declared before the world because locals are destroyed in reverse order, so it outlives the
 * behaviours that write to it.
 */
#include <gtest/gtest.h>

#include "engine/world.h"
#include "recorder.h"

using engine::SceneObject;
using engine::Ref;
using engine::World;

namespace {
constexpr double kFrame = engine::Time::kFixedFrame;
}

TEST(Lifecycle, WakeThenEnableThenStartBeforeFirstFrame) {
  Journal j;
  World world;
  auto& r = world.createObject("a").addComponent<Recorder>(j, "a");
  r.recordFrames = true;
  // Waking and enabling happen inside addComponent, before any step; start waits for the first
  // step.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"a.awake", "a.enable"}));
  world.step(kFrame);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"a.awake", "a.enable", "a.start", "a.update", "a.late"}));
}

TEST(Lifecycle, ComponentsWakeOnlyOnceTheirObjectIsBuilt) {
  Journal j;
  World world;
  // Added before the Recorder it looks for, so the lookup succeeds only if waking is held back
  // until the template has added both components.
  struct FindsSibling : engine::Behaviour {
    bool sawSibling = false;
    void onWake() override { sawSibling = sceneObject().component<Recorder>() != nullptr; }
  };
  world.registerTemplate("pair", [&](SceneObject& root) {
    root.addComponent<FindsSibling>();
    root.addComponent<Recorder>(j, "r");
  });
  SceneObject* made = world.instantiate("pair", {1, 2, 3}, glm::quat(1, 0, 0, 0));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->name(), "pair(Clone)");
  EXPECT_TRUE(made->component<FindsSibling>()->sawSibling);
  EXPECT_EQ(made->transform().position(), glm::vec3(1, 2, 3));
}

TEST(Lifecycle, ObjectsCreatedDuringAFrameStartBeforeTheirFirstFrame) {
  Journal j;
  World world;
  struct Spawner : engine::Behaviour {
    Journal* j;
    void onFrame() override {
      // The count reads 2 during the second step, so the new object appears in the middle of a
      // frame that has already begun.
      if (world().time().frameCount() != 2) return;
      auto& r = world().createObject("late").addComponent<Recorder>(*j, "late");
      r.recordFrames = true;
    }
  };
  world.createObject("spawner").addComponent<Spawner>().j = &j;
  world.step(kFrame);
  world.step(kFrame);
  // The object woke at once in the second step but got no start, update or late call there; all
  // three come in the third.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"late.awake", "late.enable"}));
  world.step(kFrame);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"late.awake", "late.enable", "late.start", "late.update", "late.late"}));
}

TEST(Lifecycle, DeactivatingAParentDisablesEverythingBelowIt) {
  Journal j;
  World world;
  SceneObject& parent = world.createObject("parent");
  SceneObject& child = world.createObject("child", &parent.transform());
  SceneObject& grandchild = world.createObject("grandchild", &child.transform());
  auto& r = grandchild.addComponent<Recorder>(j, "g");
  r.recordFrames = true;
  world.step(kFrame);
  // Drops the awake, enable and start lines, so the checks below see only what the change of
  // activity causes.
  j.lines.clear();

  parent.setActive(false);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"g.disable"}));
  EXPECT_FALSE(grandchild.activeInTree());
  // The object's own flag stays true while an ancestor is inactive, which is why reactivating the
  // parent alone brings it back.
  EXPECT_TRUE(grandchild.activeFlag());
  world.step(kFrame);
  EXPECT_EQ(j.lines.size(), 1u) << "no frames while inactive";

  parent.setActive(true);
  EXPECT_EQ(j.lines.back(), "g.enable");
  world.step(kFrame);
  EXPECT_EQ(j.lines.back(), "g.late");
  EXPECT_EQ(std::count(j.lines.begin(), j.lines.end(), "g.start"), 0) << "start runs once only";
}

TEST(Lifecycle, ComponentsOnAnInactiveObjectWakeWhenItFirstActivates) {
  Journal j;
  World world;
  SceneObject& o = world.createObject("o");
  // Must come before addComponent: on an active object the recorder would wake immediately.
  o.setActive(false);
  o.addComponent<Recorder>(j, "o");
  world.step(kFrame);
  EXPECT_TRUE(j.lines.empty());
  o.setActive(true);
  world.step(kFrame);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"o.awake", "o.enable", "o.start"}));
}

TEST(Lifecycle, DestructionWaitsForTheEndOfTheFrame) {
  Journal j;
  World world;
  struct Killer : engine::Behaviour {
    Ref<SceneObject> victim;
    bool victimAliveAfterDestroy = false;
    void onFrame() override {
      if (!victim) return;
      world().destroy(*victim);
      // Read straight after the destroy call, to show that the reference still counts as alive
      // within the same frame.
      victimAliveAfterDestroy = victim.alive();
    }
  };
  SceneObject& victim = world.createObject("victim");
  auto& rec = victim.addComponent<Recorder>(j, "v");
  rec.recordFrames = true;
  SceneObject& child = world.createObject("child", &victim.transform());
  // The plain references dangle once the step has destroyed the objects, so the checks after it go
  // through these Refs.
  Ref<SceneObject> victimRef(victim), childRef(child);
  Ref<Recorder> recRef(rec);
  auto& killer = world.createObject("killer").addComponent<Killer>();
  killer.victim = victimRef;
  world.step(kFrame);
  EXPECT_TRUE(killer.victimAliveAfterDestroy);
  EXPECT_TRUE(j.has("v.late")) << "the doomed object still finishes its frame";
  // The late pass follows the frame pass in which the killer struck, so this order shows that
  // destruction waited for the remaining passes.
  EXPECT_GT(j.at("v.destroy"), j.at("v.late"));
  EXPECT_GT(j.at("v.destroy"), j.at("v.disable"));
  EXPECT_FALSE(victimRef);
  EXPECT_FALSE(childRef) << "children go with their parent";
  EXPECT_FALSE(recRef);
  EXPECT_EQ(world.find("victim"), nullptr);
}

TEST(Lifecycle, DelayedDestroyAndComponentDestroy) {
  Journal j;
  World world;
  SceneObject& o = world.createObject("o");
  auto& r = o.addComponent<Recorder>(j, "r");
  Ref<SceneObject> ref(o);
  // Destroys the component alone; its object must survive the step without it.
  world.destroy(r);
  world.step(kFrame);
  EXPECT_TRUE(j.has("r.destroy"));
  EXPECT_TRUE(ref);
  EXPECT_EQ(o.component<Recorder>(), nullptr);
  world.destroy(o, 0.5f);
  // 0.45 s is short of the 0.5 s delay; the further 0.1 s makes 0.55 s and passes it.
  world.run(0.45);
  EXPECT_TRUE(ref);
  world.run(0.1);
  EXPECT_FALSE(ref);
}

TEST(Lifecycle, DisablingABehaviourStopsItsFramesAndReenablingResumesThem) {
  Journal j;
  World world;
  auto& r = world.createObject("o").addComponent<Recorder>(j, "r");
  r.recordFrames = true;
  world.step(kFrame);
  r.setEnabled(false);
  j.lines.clear();
  world.step(kFrame);
  EXPECT_TRUE(j.lines.empty());
  r.setEnabled(true);
  world.step(kFrame);
  // There is no second r.start: enabling again resumes the frames without repeating the start.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"r.enable", "r.update", "r.late"}));
}

TEST(Lifecycle, AHookReachesEveryBehaviourOfAnObjectAndItsDescendants) {
  Journal j;
  World world;
  SceneObject& root = world.createObject("root");
  SceneObject& child = world.createObject("child", &root.transform());
  root.addComponent<Recorder>(j, "root");
  child.addComponent<Recorder>(j, "child");
  j.lines.clear();
  root.callHookInTree(&engine::Behaviour::onSpawned);
  // Unlike callHookInTree, this stays on the object itself, so no child.despawn is expected.
  root.callHook(&engine::Behaviour::onDespawned);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"root.spawn", "child.spawn", "root.despawn"}));
}

// The frame's passes reach every behaviour that declares the hook, whether
// the class itself, a class between it and Behaviour, or a private override
// declares it; and only those, in the order the behaviours were added, as
// they are enabled, disabled, re-enabled and destroyed between frames.
namespace phases {
// Shared by the behaviours below, which are added without constructor arguments. It must point to
// a live journal before the world steps, since the hooks use it unchecked.
Journal* journal = nullptr;
struct Stepper : engine::Behaviour {
  void onPhysicsStep() override { journal->add(name() + ".step"); }
};
struct Framer : engine::Behaviour {
  void onFrame() override { journal->add(name() + ".frame"); }
};
struct FramerHeir : Framer {};  // keeps its base's onFrame
struct Late : engine::Behaviour {
 private:
  // Private here, so a pass can reach it only through the virtual call on the base class.
  void onLateFrame() override { journal->add(name() + ".late"); }
};
struct Quiet : engine::Behaviour {};
}  // namespace phases

TEST(Lifecycle, EachPassReachesEveryBehaviourThatDeclaresItsHook) {
  Journal j;
  phases::journal = &j;
  World world;
  auto& a = world.createObject("a");
  a.addComponent<phases::Stepper>();
  a.addComponent<phases::Quiet>();
  auto& b = world.createObject("b");
  b.addComponent<phases::FramerHeir>();
  b.addComponent<phases::Late>();
  auto& c = world.createObject("c");
  c.addComponent<phases::Framer>();
  // A frame of 0.02 s holds exactly one physics step.
  world.step(0.02);
  // Each pass covers the whole world before the next begins, so b.late comes after c.frame
  // although b was added before c.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"a.step", "b.frame", "c.frame", "b.late"}));
  j.lines.clear();
  b.setActive(false);
  world.step(0.02);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"a.step", "c.frame"}));
  j.lines.clear();
  b.setActive(true);
  world.destroy(a);
  world.step(0.02);  // a goes at the end of this frame
  world.step(0.02);
  // The first four lines are the frame in which a is still alive, the last three the frame after
  // it has gone. In both, b comes before c again: being switched off and on did not cost it its
  // place.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"a.step", "b.frame", "c.frame", "b.late", "b.frame", "c.frame", "b.late"}));
  // The journal is a local of this test, so the shared pointer must not outlast it.
  phases::journal = nullptr;
}
