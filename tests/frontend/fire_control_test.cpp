// The fire control's timing: when a press starts firing anew and for how
// long the unit goes on shooting.
#include <gtest/gtest.h>

#include "display_fixture.h"
#include "engine/pointer_router.h"

using namespace display_test;

namespace {

// Watches the local unit through what each call leaves behind: every call of
// Shoot sets the shooting speed, and ShootBegin gives a "Defense" unit that
// is unhurt and unshielded its shield of one.
class FireControl : public MatchScreen {
 protected:
  FireControl() : unit(local()) { unit.upgrades = {"Defense"}; }
  void press() {
    setShared(unit, 10, 0);
    engine::World::Scope in(w());
    ui().fireButton->press();
    began.push_back(shield(unit) == 1);
  }
  void release() {
    engine::World::Scope in(w());
    ui().fireButton->release();
  }
  // Frames, out of `frames`, in which the unit was made to shoot.
  int framesShooting(int frames) {
    int shooting = 0;
    for (int i = 0; i < frames; ++i) {
      unit.motion.moveSpeed = 100;  // above every cap, so only a call of Shoot lowers it
      s.stepOnly({0});
      if (unit.motion.moveSpeed < 50) ++shooting;
    }
    return shooting;
  }
  combat::Player& unit;
  std::vector<bool> began;
};

}  // namespace

TEST_F(FireControl, ATapShootsForOneAndAHalfSeconds) {
  press();
  release();
  EXPECT_EQ(began, std::vector<bool>{true}) << "the first press of a match starts firing";
  EXPECT_NEAR(framesShooting(100), 90, 1);
  EXPECT_EQ(framesShooting(60), 0);
}

// A second press within the window does not start firing anew, but it
// restarts the window.
TEST_F(FireControl, APressSoonAfterTheLastOnlyRestartsTheWindow) {
  press();
  release();
  EXPECT_EQ(framesShooting(60), 60);
  press();
  release();
  EXPECT_EQ(began, (std::vector<bool>{true, false}));
  EXPECT_NEAR(framesShooting(120), 90, 1) << "1.5 s after the second press";
  press();
  EXPECT_EQ(began, (std::vector<bool>{true, false, true})) << "long enough after: it starts firing again";
}

TEST_F(FireControl, HoldingShootsEveryFrameUntilTheRelease) {
  press();
  EXPECT_EQ(framesShooting(600), 600);
  release();
  EXPECT_EQ(framesShooting(60), 0) << "the window after the press has long passed";
  EXPECT_EQ(began, std::vector<bool>{true});
}

TEST_F(FireControl, AHiddenControlCannotBePressed) {
  {
    engine::World::Scope in(w());
    ui().ToggleControls(false);
    EXPECT_FALSE(ui().fireButton->press());
  }
  EXPECT_EQ(framesShooting(30), 0);
}

// Two fingers on the control: it fires until the last of them lifts.
TEST_F(FireControl, FiresWhileAnyFingerStillHoldsIt) {
  auto finger = [&](int pointer, bool down) {
    engine::World::Scope in(w());
    auto& router = w().statics<engine::PointerRouter>();
    if (down)
      router.holdWidget(pointer, *ui().fireButton, glm::vec2(0));
    else
      router.release(pointer);
  };
  setShared(unit, 10, 0);
  finger(1, true);
  finger(2, true);
  finger(1, false);
  EXPECT_EQ(framesShooting(300), 300) << "the second finger still holds it, long after the window of the press";
  finger(2, false);
  EXPECT_EQ(framesShooting(60), 0);
}
