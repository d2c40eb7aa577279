// The windowed program as a player starts it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "common/child_process.h"
#include "common/scratch_folder.h"

namespace {
// Runs the built program as a child process and judges it from outside, by its exit code, its
// printed lines and the files it leaves in a scratch folder. The first test needs a display and is
// skipped without one. The other two take the display away from the child, so they run on any
// desktop or server.
bool hasDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

// Gives exactly n bytes or nothing: a missing file, or one of 5 bytes when 8 are asked for, yields
// an empty string because the short read fails the stream.
std::string firstBytes(const std::string& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(n, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(n));
  return in ? bytes : std::string();
}
}  // namespace

TEST(WindowProgram, AScreenshotRunWritesAPngAtItsGameTimeAndEnds) {
  if (!hasDisplay()) GTEST_SKIP() << "no display for a window";
  test_support::ScratchFolder dir;
  std::string png = dir.file("shots/today/shot.png").string();  // its folder is made
  std::string summary = dir.file("summaries/today/run.json").string();
  test_support::Child game({TORVANE_BIN, "--autopilot", "--screenshot", png, "--seconds", "2", "--prefs",
                            dir.file("prefs.json").string(), "--summary", summary});
  ASSERT_TRUE(game.started());
  EXPECT_EQ(game.waitExit(120), 0) << game.transcript();
  // The eight bytes with which every PNG file begins.
  EXPECT_EQ(firstBytes(png, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(firstBytes(summary, 1), "{") << "a window run writes its summary too";
  // The program has already ended, so no time is allowed for the line to appear.
  EXPECT_TRUE(game.waitFor("torvane: seed ", 0)) << "a run without --seed says which it drew\n" << game.transcript();
}

TEST(WindowProgram, WithoutADisplayItSaysSoInOneLineAndPlaysHeadless) {
  test_support::ScratchFolder dir;
  // env removes the variables for the child only; the test's own environment, which hasDisplay
  // reads, stays as it was.
  test_support::Child game({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER",
                            TORVANE_BIN, "--seconds", "0.5", "--prefs", dir.file("prefs.json").string()});
  ASSERT_TRUE(game.started());
  EXPECT_TRUE(game.waitFor("playing headless instead", 30).has_value());
  // Half a second at 60 frames a second is 30 frames.
  EXPECT_TRUE(game.waitFor("run ended: 30 frames", 60).has_value());
  EXPECT_EQ(game.waitExit(60), 0);
  int noDisplayLines = 0;
  // Each line adds 0 or 1, so this counts lines, after the exit above has let the program finish
  // printing.
  for (const std::string& line : game.lines()) noDisplayLines += line.find("no display") != std::string::npos;
  EXPECT_EQ(noDisplayLines, 1);
}

TEST(WindowProgram, AScreenshotWithoutADisplayFailsInsteadOfPretending) {
  test_support::ScratchFolder dir;
  std::string png = dir.file("shot.png").string();
  test_support::Child game({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER",
                            TORVANE_BIN, "--screenshot", png, "--seconds", "1", "--prefs", dir.file("prefs.json").string()});
  ASSERT_TRUE(game.started());
  // The exit code must be 2 and not merely differ from 0, which tells this refusal from other
  // endings such as a crash.
  EXPECT_EQ(game.waitExit(60), 2);
  EXPECT_TRUE(firstBytes(png, 8).empty());
}
