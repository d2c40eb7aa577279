/*
 * Runs command lines through app::parseOptions and checks which are refused and what the accepted
 * ones hold. The parse helper turns a list of words into an argv and hands back an empty optional
 * for a refusal, so the tests assert that a result exists before reading it. The seed test passes
 * the parsed options on to app::chooseWindowSeed and compares the seed it returns with the text it
 * prints.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"
#include "app/run_setup.h"
#include "common/capture.h"

namespace {
// Parses a command line; nothing when it is refused.
std::optional<app::Options> parse(std::vector<std::string> args) {
  args.insert(args.begin(), "torvane");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  int code = 0;
  // Declared outside the lambda because capture returns the printed text, not the parsed options.
  std::optional<app::Options> o;
  // The refusal's message goes to the terminal; the test reads only the result.
  test_support::capture([&](std::FILE*) { o = app::parseOptions(static_cast<int>(argv.size()), argv.data(), code); });
  return o;
}
}  // namespace

TEST(WindowOptions, TheWindowSizeIsReadAsWidthByHeightWithinBounds) {
  // 160 is the smallest width taken and 159 is refused. The x may be a capital, but text after the
  // height is not ignored. Refused rows carry zeros that are not read.
  struct Case {
    const char* size;
    bool accepted;
    int width, height;
  } cases[] = {
      {"1280x720", true, 1280, 720}, {"1080X1920", true, 1080, 1920}, {"160x160", true, 160, 160},
      {"159x720", false, 0, 0},      {"1280*720", false, 0, 0},       {"1280x", false, 0, 0},
      {"x720", false, 0, 0},         {"1280x720x2", false, 0, 0},     {"99999x720", false, 0, 0},
  };
  for (const Case& c : cases) {
    auto o = parse({"--size", c.size});
    ASSERT_EQ(o.has_value(), c.accepted) << c.size;
    if (!o) continue;
    EXPECT_EQ(o->width, c.width) << c.size;
    EXPECT_EQ(o->height, c.height) << c.size;
  }
  auto defaults = parse({});
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->width, 1280);
  EXPECT_EQ(defaults->height, 720);
  EXPECT_FALSE(defaults->fullscreen);
  EXPECT_FALSE(defaults->autopilot);
}

TEST(WindowOptions, AScreenshotNeedsTheGameTimeToTakeItAt) {
  EXPECT_FALSE(parse({"--screenshot", "a.png"}));
  auto o = parse({"--screenshot", "a.png", "--seconds", "10", "--autopilot", "--fullscreen"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->screenshot, "a.png");
  EXPECT_TRUE(o->autopilot);
  EXPECT_TRUE(o->fullscreen);
}

// A window run without --seed plays a world of its own and says which, so
// the player can ask for it again; --seed still chooses.
TEST(WindowOptions, AWindowRunWithoutASeedDrawsOneAndSaysItAndASeedGivenIsKept) {
  // Both draws below use this one parse, so differing seeds must come from chooseWindowSeed
  // itself.
  auto fresh = parse({});
  ASSERT_TRUE(fresh);
  uint64_t seeds[2] = {};
  for (uint64_t& seed : seeds) {
    std::string said = test_support::capture([&](std::FILE* out) { seed = app::chooseWindowSeed(*fresh, out); });
    EXPECT_NE(said.find("seed " + std::to_string(seed)), std::string::npos) << said;
    EXPECT_NE(said.find("--seed " + std::to_string(seed)), std::string::npos) << said;
  }
  EXPECT_NE(seeds[0], seeds[1]);
  // Zero is in the list because it is a real seed: it must not be mistaken for no seed given.
  for (const char* given : {"1", "0", "18446744073709551615"}) {
    auto o = parse({"--seed", given});
    ASSERT_TRUE(o);
    std::string said = test_support::capture([&](std::FILE* out) {
      EXPECT_EQ(app::chooseWindowSeed(*o, out), std::stoull(given)) << given;
    });
    EXPECT_EQ(said, "") << "the player knows the seed already";
  }
}

TEST(RunOptions, KeepUnlocksWithoutUnlockAllIsRefusedRatherThanDoingNothing) {
  // The flag takes no value, so what refuses it is the absence of --unlock-all, as the accepted
  // pair below shows.
  EXPECT_FALSE(parse({"--keep-unlocks"}));
  auto o = parse({"--unlock-all", "--keep-unlocks"});
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->unlockAll && o->keepUnlocks);
}
