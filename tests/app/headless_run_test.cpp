/*
 * Checks that a headless run repeats exactly from its seed and keeps its preferences in the file
 * it is given, by running it in a scratch folder and looking at the captured log or the disk.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/headless_run.h"
#include "common/capture.h"
#include "common/scratch_folder.h"

namespace {
std::string runAndCapture(app::Options options) {
  return test_support::capture([&](std::FILE* out) { EXPECT_EQ(app::runHeadless(options, out), 0); });
}

}  // namespace

TEST(HeadlessRun, TheSameSeedPrintsTheSameLog) {
  test_support::ScratchFolder dir;
  app::Options options;
  options.headless = true;
  options.seconds = 2;
  options.seed = 42;
  options.prefsFile = dir.file("a.json");
  std::string first = runAndCapture(options);
  // A second file lets this run start as fresh as the first, not from what that one stored.
  options.prefsFile = dir.file("b.json");
  std::string second = runAndCapture(options);
  EXPECT_EQ(first, second);
  // Two seconds at 60 frames a second make the 120 frames.
  EXPECT_NE(first.find("run ended: 120 frames, 2.000 s of game time"), std::string::npos) << first;
}

TEST(HeadlessRun, ItsPreferencesGoToTheNamedFile) {
  test_support::ScratchFolder dir;
  app::Options options;
  options.seconds = 0.1;
  options.prefsFile = dir.file("named.json");
  // Removed beforehand, so finding it afterwards proves that the run wrote it.
  std::filesystem::remove(options.prefsFile);
  runAndCapture(options);
  EXPECT_TRUE(std::filesystem::exists(options.prefsFile));
}
