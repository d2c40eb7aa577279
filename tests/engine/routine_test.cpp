/*
 * Checks when engine routines wait, resume and end as a world is stepped by fixed frames. A
 * behaviour made for the test starts a coroutine that notes the frame, or sets a flag, once its
 * wait is over, and the test compares that with the steps taken. Time moves only through step and
 * run, so the frame counts are exact.
 */
#include <gtest/gtest.h>

#include "engine/world.h"
#include "recorder.h"

using engine::SceneObject;
using engine::Routine;
using engine::World;

namespace {
constexpr double kFrame = engine::Time::kFixedFrame;

struct Waiter : engine::Behaviour {
  int resumedFrame = -1;
  float resumedAt = -1;
  bool finished = false;
  Routine waitSeconds(double s) {
    co_await engine::WaitForSeconds(s);
    resumedFrame = world().time().frameCount();
    resumedAt = world().time().time();
    finished = true;
  }
};
}  // namespace

TEST(Routines, AWaitResumesOnTheFirstFrameAtOrAfterItsTime) {
  World world;
  auto& w = world.createObject("w").addComponent<Waiter>();
  w.startRoutine(w.waitSeconds(1.5));
  // At 60 frames a second, 1.5 s is 90 frames. The run stops one frame short, at 89, and the
  // single step after it lands on the due time.
  world.run(1.5 - kFrame);
  EXPECT_FALSE(w.finished);
  world.step(kFrame);
  EXPECT_TRUE(w.finished);
  EXPECT_EQ(w.resumedFrame, 90);
  EXPECT_NEAR(w.resumedAt, 1.5f, 1e-4);
}

TEST(Routines, AWaitFollowsTheTimeScale) {
  World world;
  world.time().setTimeScale(0.5f);
  auto& w = world.createObject("w").addComponent<Waiter>();
  w.startRoutine(w.waitSeconds(1.0));
  // Half speed makes 1.0 s of game time last 120 frames: 119 reach only 119/120, about 0.99 s.
  for (int i = 0; i < 119; ++i) world.step(kFrame);
  EXPECT_FALSE(w.finished);
  world.step(kFrame);
  EXPECT_TRUE(w.finished);
}

TEST(Routines, StoppingAllRoutinesEndsPendingWaits) {
  World world;
  auto& w = world.createObject("w").addComponent<Waiter>();
  w.startRoutine(w.waitSeconds(0.1));
  w.startRoutine(w.waitSeconds(0.2));
  EXPECT_EQ(world.routineCount(), 2u);
  w.stopAllRoutines();
  world.run(1);
  EXPECT_FALSE(w.finished);
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST(Routines, ARoutineOfADestroyedBehaviourNeverResumes) {
  World world;
  SceneObject& o = world.createObject("o");
  auto& w = o.addComponent<Waiter>();
  bool* finished = &w.finished;
  (void)finished;
  struct Counter {
    int* resumes;
  };
  // A local struct's methods can use a static local but not an ordinary one. The reset below lets
  // the test be repeated in one process.
  static int resumes = 0;
  resumes = 0;
  struct Looper : engine::Behaviour {
    Routine loop() {
      for (;;) {
        co_await engine::NextFrame();
        ++resumes;
      }
    }
  };
  auto& l = o.addComponent<Looper>();
  l.startRoutine(l.loop());
  world.step(kFrame);
  world.step(kFrame);
  EXPECT_EQ(resumes, 2);
  world.destroy(o);
  world.step(kFrame);  // destroyed at the end of this frame, after its routine ran once more
  int atDeath = resumes;
  world.run(1);
  EXPECT_EQ(resumes, atDeath);
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST(Routines, DeactivatingTheObjectStopsItsRoutines) {
  World world;
  auto& w = world.createObject("w").addComponent<Waiter>();
  w.startRoutine(w.waitSeconds(0.1));
  w.sceneObject().setActive(false);
  // Both runs are longer than the 0.1 s wait, so a wait merely paused by the deactivation would
  // finish in the second one.
  world.run(0.5);
  w.sceneObject().setActive(true);
  world.run(0.5);
  EXPECT_FALSE(w.finished);
}

TEST(Routines, EndOfFrameResumesAfterLateUpdateOfTheSameFrame) {
  Journal j;
  World world;
  struct Eof : engine::Behaviour {
    Journal* j;
    void onFrame() override { j->add("update" + std::to_string(world().time().frameCount())); }
    void onLateFrame() override { j->add("late" + std::to_string(world().time().frameCount())); }
    Routine twice() {
      for (int i = 0; i < 2; ++i) {
        // The second wait begins during the end of frame 1 and must hold until the end of frame 2,
        // or eof1 would be followed at once by another.
        co_await engine::WaitForEndOfFrame();
        j->add("eof" + std::to_string(world().time().frameCount()));
      }
    }
    void onStart() override { startRoutine(twice()); }
  };
  world.createObject("e").addComponent<Eof>().j = &j;
  world.step(kFrame);
  world.step(kFrame);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"update1", "late1", "eof1", "update2", "late2", "eof2"}));
}

TEST(Routines, WaitUntilNextFrameAndNestedRoutines) {
  World world;
  struct Chain : engine::Behaviour {
    bool flag = false;
    std::vector<int> frames;
    Routine inner() {
      co_await engine::WaitUntil([this] { return flag; });
      frames.push_back(world().time().frameCount());
    }
    Routine outer() {
      co_await engine::NextFrame();
      frames.push_back(world().time().frameCount());
      // inner runs up to its own wait inside this call, with the flag still false, so it is
      // pending when outer begins to wait for it.
      engine::RoutineId id = startRoutine(inner());
      co_await engine::WaitForRoutine(id);
      frames.push_back(world().time().frameCount());
    }
  };
  auto& c = world.createObject("c").addComponent<Chain>();
  c.startRoutine(c.outer());
  EXPECT_TRUE(c.frames.empty()) << "a routine runs only up to its first wait when started";
  world.step(kFrame);  // frame 1: next-frame wait resumes
  world.step(kFrame);
  c.flag = true;
  world.step(kFrame);  // frame 3: inner sees the flag; outer sees inner done
  world.step(kFrame);
  // The 1 comes from outer's first wait, the 3 from inner in the step after the flag was set, and
  // the 4 from outer, one frame after inner ended.
  EXPECT_EQ(c.frames, (std::vector<int>{1, 3, 4}));
}

TEST(Routines, AFailingRoutineIsLoggedAndTheGameGoesOn) {
  World world;
  struct Thrower : engine::Behaviour {
    Routine boom() {
      co_await engine::NextFrame();
      // Thrown after a wait, the exception leaves the coroutine during world.step, which must log
      // its text and return normally for the second step to run.
      throw std::runtime_error("bad index");
    }
  };
  auto& t = world.createObject("t").addComponent<Thrower>();
  t.startRoutine(t.boom());
  world.step(kFrame);
  world.step(kFrame);
  EXPECT_TRUE(world.log().contains(engine::LogLevel::Error, "A routine failed: bad index"));
}
