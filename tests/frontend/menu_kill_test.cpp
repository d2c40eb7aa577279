// A player can kill the game at any moment, also while the menu stores its
// defaults. A child process starts the menu over and over on a file that
// lacks them, putting the old file back between starts, until it is killed;
// whatever it leaves must load and be exactly the old file or the new one.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "common/scratch_folder.h"
#include "content/scenes.h"
#include "engine/world.h"

namespace {
namespace fs = std::filesystem;
using engine::Prefs;

constexpr uint64_t kSeed = 11;  // the same seed draws the same new player name every time
constexpr int kRounds = 200;

// A returning player's file from before some defaults existed.
Prefs oldContent(const fs::path& file) {
  Prefs prefs(file);
  prefs.setInt("HighScore", 40);
  prefs.setInt("BankedXP", 12);
  prefs.setInt("Rocket", 1);
  prefs.setInt("Trekker", 0);
  prefs.setString("ADD_activeLeg", "1");
  prefs.setFloat("Sensitivity", 0.4f);
  return prefs;
}

// Starts the menu on the stored file, as the program does; the menu stores its defaults.
void startMenu(const fs::path& file) {
  engine::World world(kSeed);
  engine::World::Scope in(world);
  world.drawIdentityFromSeed(true);
  Prefs prefs(file);
  prefs.load(world.log());
  world.setPrefs(std::move(prefs));
  content::registerContent(world);
  world.loadSceneNow(content::kMenuScene);
  world.step(engine::Time::kFixedFrame);
}

[[noreturn]] void startMenusForever(const Prefs& old) {
  for (;;) {
    if (!old.save()) _exit(1);
    startMenu(old.file());
  }
}

std::chrono::microseconds averageCycle(const Prefs& old) {
  const int cycles = 5;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < cycles; ++i) {
    EXPECT_TRUE(old.save());
    startMenu(old.file());
  }
  return std::chrono::duration_cast<std::chrono::microseconds>((std::chrono::steady_clock::now() - start) / cycles);
}
}  // namespace

TEST(MenuKill, AMenuKilledWhileStoringItsDefaultsLeavesTheOldFileOrTheNew) {
  test_support::ScratchFolder dir;
  const fs::path file = dir.file("prefs.json");
  const Prefs old = oldContent(file);
  ASSERT_TRUE(old.save());
  startMenu(file);
  Prefs fresh(file);
  engine::Log log;
  ASSERT_TRUE(fresh.load(log));
  ASSERT_GT(fresh.values().size(), old.values().size()) << "the menu added its defaults";
  const auto cycle = averageCycle(old);
  const long longestWait = std::clamp<long>(cycle.count() * 3, 500, 200000);

  std::mt19937 random(20261224);
  std::uniform_int_distribution<long> wait(0, longestWait);
  int sawOld = 0, sawNew = 0, killedMidSave = 0;
  for (int round = 0; round < kRounds; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) startMenusForever(old);
    std::this_thread::sleep_for(std::chrono::microseconds(wait(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own in round " << round;

    engine::Log readLog;
    Prefs left(file);
    ASSERT_TRUE(left.load(readLog)) << "round " << round << ": " << readLog.entries().back().text;
    const bool isOld = left.values() == old.values();
    const bool isNew = left.values() == fresh.values();
    ASSERT_TRUE(isOld || isNew) << "round " << round << " left a file that is neither";
    sawOld += isOld;
    sawNew += isNew;
    for (const auto& temp : dir.entriesContaining(".tmp-")) {
      fs::remove(temp);
      ++killedMidSave;
    }
  }
  std::printf("menu start and save: %lld us; %d kills: %d left the old file, %d the new, %d inside a save\n",
              static_cast<long long>(cycle.count()), kRounds, sawOld, sawNew, killedMidSave);
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}
