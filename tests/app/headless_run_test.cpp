#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/headless_run.h"
#include "common/capture.h"

namespace {
std::string runAndCapture(app::Options options) {
  return test_support::capture([&](std::FILE* out) { EXPECT_EQ(app::runHeadless(options, out), 0); });
}

std::filesystem::path scratchPrefs(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("torvane-app-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir / name;
}
}  // namespace

TEST(HeadlessRun, TheSameSeedPrintsTheSameLog) {
  app::Options options;
  options.headless = true;
  options.seconds = 2;
  options.seed = 42;
  options.prefsFile = scratchPrefs("a.json");
  std::string first = runAndCapture(options);
  options.prefsFile = scratchPrefs("b.json");
  std::string second = runAndCapture(options);
  EXPECT_EQ(first, second);
  EXPECT_NE(first.find("run ended: 120 frames, 2.000 s of game time"), std::string::npos) << first;
}

TEST(HeadlessRun, ItsPreferencesGoToTheNamedFile) {
  app::Options options;
  options.seconds = 0.1;
  options.prefsFile = scratchPrefs("named.json");
  std::filesystem::remove(options.prefsFile);
  runAndCapture(options);
  EXPECT_TRUE(std::filesystem::exists(options.prefsFile));
}
