/*
 * Presses, releases and sets axes on a world's input, then steps the world at 60 frames a second
 * to pin down when game code sees the change. Key changes are made between steps and judged by
 * what is read in the frame that follows, either by a behaviour that notes one word a frame or by
 * asking the input directly after the step.
 */
#include <gtest/gtest.h>

#include "engine/input.h"
#include "engine/world.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Counts, each frame, what a behaviour sees of one key.
struct KeyWatcher : engine::Behaviour {
  std::vector<std::string> frames;  // "down", "held" or "-"
  void onFrame() override {
    const engine::Input& in = engine::input();
    // keyDown is asked first, so a frame in which both calls are true is noted as the press and
    // not as the hold.
    frames.push_back(in.keyDown("escape") ? "down" : in.key("escape") ? "held" : "-");
  }
};

TEST(Input, AKeyGoesDownForExactlyOneFrameAndStaysHeldUntilReleased) {
  engine::World world;
  auto& watcher = world.createObject("watcher").addComponent<KeyWatcher>();
  engine::Input& in = world.system<engine::Input>();
  world.step(kFrame);
  in.press("escape");
  world.step(kFrame);
  in.press("escape");  // still held: no second press
  world.step(kFrame);
  in.release("escape");
  world.step(kFrame);
  in.press("escape");
  in.release("escape");  // a tap between frames still counts once
  world.step(kFrame);
  world.step(kFrame);
  EXPECT_EQ(watcher.frames, (std::vector<std::string>{"-", "down", "held", "-", "down", "-"}));
}

TEST(Input, AxesReadZeroUntilSetAndStayWithinOne) {
  engine::World world;
  engine::Input& in = world.system<engine::Input>();
  EXPECT_EQ(in.axis("Vertical"), 0.0f);
  in.setAxis("Vertical", 0.5f);
  // -3 lies outside the range of an axis and must read back as -1, while 0.5 passes unchanged.
  in.setAxis("Horizontal", -3.0f);
  EXPECT_EQ(in.axis("Vertical"), 0.5f);
  EXPECT_EQ(in.axis("Horizontal"), -1.0f);
}

TEST(Input, AKeyNobodyPressedIsNeitherHeldNorDownAndTheScreenStartsAtTheReference) {
  engine::World world;
  engine::Input& in = world.system<engine::Input>();
  in.press(engine::keys::kBack);
  world.step(kFrame);
  EXPECT_TRUE(in.keyDown(engine::keys::kBack));
  EXPECT_FALSE(in.key("never pressed"));
  EXPECT_FALSE(in.keyDown("never pressed"));
  EXPECT_EQ(in.screenSize, engine::kReferenceResolution);
}

}  // namespace
