/*
 * Checks that a world holds its own statics, prefs, random draws, scenes and templates, so that
 * two worlds in one process do not mix. Static-looking access goes through the current world,
 * which is set while a world is stepped or by a World::Scope. Further tests cover how objects are
 * found, replaced by a scene load, cloned from templates and parented, and the last one the bounds
 * of the random source.
 */
#include <gtest/gtest.h>

#include "engine/world.h"
#include "recorder.h"

using engine::SceneObject;
using engine::Ref;
using engine::World;

namespace {
constexpr double kFrame = engine::Time::kFixedFrame;

// A game class with a static-looking singleton, as the game's managers have.
struct Manager : engine::Behaviour {
  // Kept by the world under this type, one set per world, where plain static members would be
  // shared by every world in the process.
  struct Statics {
    Manager* instance = nullptr;
    int counter = 0;
  };
  // Needs a current world: call it from a hook during a step or under a World::Scope. The result
  // is null until a Manager has woken in that world.
  static Manager* GetInstance() { return World::currentOrDie().statics<Statics>().instance; }
  void onWake() override { world().statics<Statics>().instance = this; }
  void onFrame() override { ++world().statics<Statics>().counter; }
};
}  // namespace

TEST(Worlds, TwoWorldsSteppedAlternatelyKeepTheirOwnState) {
  World a(7), b(7);
  a.createObject("only-in-a").addComponent<Manager>();
  b.createObject("only-in-b").addComponent<Manager>();
  b.createObject("second-b");
  a.prefs().setInt("ADD_x", 1);
  b.prefs().setInt("ADD_x", 2);
  std::vector<int> drawsA, drawsB;
  struct Draw : engine::Behaviour {
    std::vector<int>* out;
    void onFrame() override { out->push_back(world().random().range(0, 1000)); }
  };
  a.createObject("d").addComponent<Draw>().out = &drawsA;
  b.createObject("d").addComponent<Draw>().out = &drawsB;
  for (int i = 0; i < 10; ++i) {
    a.step(kFrame);
    // Five extra draws in ten frames. Both worlds have seed 7, so a shared source would change
    // what a sees; a must still match a fresh world with that seed.
    if (i % 2 == 0) b.random().range(0, 1000);  // b draws more often than a
    b.step(kFrame);
  }
  EXPECT_EQ(a.statics<Manager::Statics>().counter, 10);
  EXPECT_NE(a.statics<Manager::Statics>().instance, b.statics<Manager::Statics>().instance);
  {
    World::Scope in(a);
    EXPECT_EQ(Manager::GetInstance()->name(), "only-in-a");
  }
  {
    World::Scope in(b);
    EXPECT_EQ(Manager::GetInstance()->name(), "only-in-b");
  }
  EXPECT_EQ(a.find("only-in-b"), nullptr);
  EXPECT_EQ(a.objectCount(), 2u);
  EXPECT_EQ(b.objectCount(), 3u);
  EXPECT_EQ(a.prefs().getInt("ADD_x"), 1);
  EXPECT_EQ(b.prefs().getInt("ADD_x"), 2);
  EXPECT_NE(drawsA, drawsB) << "b's extra draws must not shift a's sequence";
  World fresh(7);
  std::vector<int> expected;
  for (int i = 0; i < 10; ++i) expected.push_back(fresh.random().range(0, 1000));
  EXPECT_EQ(drawsA, expected);
}

TEST(Worlds, CurrentNamesTheWorldBeingStepped) {
  World a, b;
  struct Peek : engine::Behaviour {
    World* seen = nullptr;
    void onFrame() override { seen = World::current(); }
  };
  auto& pa = a.createObject().addComponent<Peek>();
  auto& pb = b.createObject().addComponent<Peek>();
  a.step(kFrame);
  b.step(kFrame);
  EXPECT_EQ(pa.seen, &a);
  EXPECT_EQ(pb.seen, &b);
  // No scope is open here, so there must be no current world again once the steps are over.
  EXPECT_EQ(World::current(), nullptr);
}

TEST(Scenes, LoadingASceneReplacesAllButPersistentObjects) {
  Journal j;
  World world;
  world.registerScene(0, "Menu", [](World& w) { w.createObject("menu-root"); });
  world.registerScene(1, "Match", [](World& w) {
    w.createObject("arena");
    SceneObject& m = w.createObject("manager");
    w.createObject("spawn", &m.transform());
  });
  // Loads at once, whereas loadScene below is put off to the end of the step.
  world.loadSceneNow(0);
  SceneObject& keeper = world.createObject("keeper");
  world.keepAcrossLoads(keeper);
  std::vector<int> loaded;
  auto sub = world.sceneLoaded().subscribe([&](int index) {
    loaded.push_back(index);
    // The scene's builder has run by the time subscribers are called, so they can look up the new
    // objects.
    j.add("arena-exists=" + std::to_string(world.find("arena") != nullptr));
  });
  // A Ref turns false when its object is destroyed, so it can be tested after the load, where a
  // raw pointer would dangle.
  Ref<SceneObject> menuRoot(world.find("menu-root"));
  world.loadScene(1);
  EXPECT_TRUE(menuRoot) << "a load waits for the end of the frame";
  world.step(kFrame);
  EXPECT_FALSE(menuRoot);
  EXPECT_TRUE(world.find("keeper"));
  EXPECT_EQ(world.activeSceneIndex(), 1);
  EXPECT_EQ(world.activeSceneName(), "Match");
  EXPECT_EQ(loaded, std::vector<int>{1});
  EXPECT_EQ(j.lines, std::vector<std::string>{"arena-exists=1"});
  std::vector<std::string> roots;
  for (SceneObject* o : world.rootObjects()) roots.push_back(o->name());
  // spawn is missing as a child of manager, and keeper, though alive, is not listed among the
  // roots.
  EXPECT_EQ(roots, (std::vector<std::string>{"arena", "manager"}));
  sub.reset();
  world.loadSceneNow(0);
  EXPECT_EQ(loaded.size(), 1u) << "an ended subscription hears nothing";
  // No scene 5 is registered: the call logs an error and leaves the active scene as it is.
  world.loadSceneNow(5);
  EXPECT_EQ(world.activeSceneIndex(), 0);
  EXPECT_EQ(world.log().count(engine::LogLevel::Error), 1u);
}

TEST(Finding, ComponentsInChildrenParentsAndTheWorld) {
  World world;
  struct Tag : engine::Behaviour {};
  SceneObject& root = world.createObject("root");
  SceneObject& a = world.createObject("a", &root.transform());
  SceneObject& b = world.createObject("b", &a.transform());
  auto& hidden = b.addComponent<Tag>();
  // b is not switched off itself but is hidden through its parent, so searches skip its Tag unless
  // asked with true for inactive ones.
  a.setActive(false);
  EXPECT_EQ(root.componentInTree<Tag>(), nullptr);
  EXPECT_EQ(root.componentInTree<Tag>(true), &hidden);
  EXPECT_EQ(root.componentsInTree<Tag>(true).size(), 1u);
  EXPECT_EQ(world.findFirst<Tag>(), nullptr);
  EXPECT_EQ(world.findFirst<Tag>(true), &hidden);
  a.setActive(true);
  auto& top = root.addComponent<Tag>();
  // The search begins with the object itself: b answers with its own Tag, while a has none and
  // passes on to root.
  EXPECT_EQ(b.componentInAncestors<Tag>(), &hidden);
  EXPECT_EQ(a.componentInAncestors<Tag>(), &top);
  EXPECT_EQ(world.findFirst<Tag>(), &top) << "first live object in creation order";
  EXPECT_EQ(root.transform().find("a/b"), &b.transform());
  EXPECT_EQ(root.transform().find("a/c"), nullptr);
}

// Lookups answer as a cast would, by exact type, by base and by an interface
// that is not the first base (whose address differs from the component's),
// the first time and every time after, on objects of any world.
struct Aimable {
  virtual ~Aimable() = default;
  int aimTag = 17;
};
struct Walker : engine::Behaviour {};
struct Climber : Walker {};
struct Turret : engine::Component, Aimable {};
struct Gunner : Climber, Aimable {};

TEST(Finding, LookupsByTypeBaseAndInterface) {
  for (int round = 0; round < 2; ++round) {
    World world;
    SceneObject& o = world.createObject("o");
    auto& turret = o.addComponent<Turret>();
    auto& gunner = o.addComponent<Gunner>();
    EXPECT_EQ(o.component<Turret>(), &turret);
    EXPECT_EQ(o.component<Gunner>(), &gunner);
    EXPECT_EQ(o.component<Walker>(), &gunner) << "the turret is no walker";
    EXPECT_EQ(o.component<Climber>(), &gunner);
    EXPECT_EQ(o.component<engine::Behaviour>(), &gunner);
    // With several matches the earliest added wins, here the turret. It is a Component but no
    // Behaviour, so the line above gives the gunner.
    EXPECT_EQ(o.component<engine::Component>(), &turret);
    Aimable* first = o.component<Aimable>();
    // The cast shifts the address to the Aimable part of the turret, which is what the lookup must
    // return.
    ASSERT_EQ(first, static_cast<Aimable*>(&turret));
    EXPECT_EQ(first->aimTag, 17);
    std::vector<Aimable*> all = o.componentsOf<Aimable>();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1], static_cast<Aimable*>(&gunner));
    EXPECT_EQ(all[1]->aimTag, 17);
    SceneObject& plain = world.createObject("plain");
    plain.addComponent<Walker>();
    EXPECT_EQ(plain.component<Climber>(), nullptr);
    EXPECT_EQ(plain.component<Aimable>(), nullptr);
    EXPECT_EQ(world.findAll<Aimable>().size(), 2u);
    int walkers = 0;
    world.forEachComponent<Walker>([&](Walker&) { ++walkers; });
    EXPECT_EQ(walkers, 2);
  }
}

TEST(Templates, TemplateObjectsNeverWakeAndClonesDo) {
  Journal j;
  World world;
  world.registerTemplate("Orb", [&](SceneObject& root) {
    root.setLayer(9);
    root.addComponent<Recorder>(j, "orb");
    world.createObject("glow", &root.transform());
  });
  SceneObject* tmpl = world.templateObject("Orb");
  ASSERT_NE(tmpl, nullptr);
  EXPECT_TRUE(tmpl->isTemplate());
  // The builder has added a Recorder by now, so an empty journal shows that its wake and enable
  // hooks did not run.
  EXPECT_TRUE(j.lines.empty());
  EXPECT_EQ(world.find("Orb"), nullptr);
  EXPECT_EQ(world.find("glow"), nullptr) << "a template's children are templates too";
  SceneObject& clone = world.instantiate(*tmpl, {0, 1, 0}, glm::quat(1, 0, 0, 0));
  EXPECT_EQ(clone.name(), "Orb(Clone)");
  EXPECT_EQ(clone.layer(), 9);
  EXPECT_EQ(clone.templateName(), "Orb");
  EXPECT_EQ(j.lines, (std::vector<std::string>{"orb.awake", "orb.enable"}));
  // By name the result is a pointer, null for an unknown template, with the error logged; from a
  // template object it is a reference.
  EXPECT_EQ(world.instantiate("Nope", {}, glm::quat(1, 0, 0, 0)), nullptr);
  EXPECT_TRUE(world.log().contains(engine::LogLevel::Error, "The template you want to instantiate is unknown: Nope"));
}

TEST(Transforms, ParentingKeepsWorldPlacementAndEulerAnglesRoundTrip) {
  World world;
  SceneObject& parent = world.createObject("p");
  SceneObject& child = world.createObject("c");
  parent.transform().setPosition({10, 0, 0});
  parent.transform().setEulerAngles({0, 90, 0});
  child.transform().setPosition({10, 0, 5});
  // The world position stays, so the local one is worked out anew: the child is 5 along world +Z
  // from the parent, whose right now points to -Z, hence a local x of -5.
  child.transform().setParent(&parent.transform());
  glm::vec3 p = child.transform().position();
  EXPECT_NEAR(p.x, 10, 1e-4);
  EXPECT_NEAR(p.z, 5, 1e-4);
  glm::vec3 local = child.transform().localPosition();
  EXPECT_NEAR(local.x, -5, 1e-4) << "parent yawed 90: its right (+X) points to world -Z";
  glm::vec3 f = parent.transform().forward();
  EXPECT_NEAR(f.x, 1, 1e-5) << "a positive yaw turns forward towards +X";
  // Angles read back within 0 to 360, so 350 must not return as -10. The pitches keep clear of 90,
  // where yaw and roll can no longer be told apart.
  for (glm::vec3 e : {glm::vec3(10, 20, 30), glm::vec3(350, 185, 5), glm::vec3(0, 270, 0)}) {
    glm::vec3 back = engine::toEulerDegrees(engine::eulerDegrees(e));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], e[i], 1e-2) << "axis " << i;
  }
}

TEST(RandomSource, BoundsOfEveryDraw) {
  engine::Random r(3);
  bool sawLow = false, sawHighMinusOne = false;
  for (int i = 0; i < 10000; ++i) {
    int v = r.range(0, 12);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 12) << "integer draws exclude the upper bound";
    sawLow |= v == 0;
    sawHighMinusOne |= v == 11;
    float f = r.range(-2.0f, 3.0f);
    ASSERT_GE(f, -2.0f);
    ASSERT_LE(f, 3.0f);
    glm::vec2 d = r.inDisc();
    ASSERT_LE(glm::length(d), 1.0f + 1e-6f);
  }
  EXPECT_TRUE(sawLow && sawHighMinusOne);
  // An empty integer range gives its lower bound instead of failing.
  EXPECT_EQ(r.range(5, 5), 5);
  EXPECT_EQ(r.range(1.0f, 1.0f), 1.0f);
}
