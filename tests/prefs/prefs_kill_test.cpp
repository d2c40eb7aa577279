// A game can be killed at any moment, also in the middle of a save. A child
// process saves two contents in turn until it is killed; whatever it leaves
// on disk must load cleanly and be exactly one of the two.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "engine/log.h"
#include "engine/prefs.h"
#include "common/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::Prefs;
using test_support::ScratchFolder;

// A few hundred keys of every type, so one save takes long enough for kills
// to land inside it.
Prefs bigContent(const fs::path& file, char mark) {
  Prefs prefs(file);
  for (int i = 0; i < 400; ++i) {
    const std::string key = "key " + std::to_string(i);
    switch (i % 3) {
      case 0: prefs.setInt(key, mark == 'A' ? i : -i); break;
      case 1: prefs.setFloat(key, static_cast<float>(i) * (mark == 'A' ? 0.5f : -0.25f)); break;
      default: prefs.setString(key, std::string(120, mark) + " \"" + key + "\"\n"); break;
    }
  }
  prefs.setString(std::string("only in ") + mark, "x");
  return prefs;
}

[[noreturn]] void saveForever(const Prefs& a, const Prefs& b) {
  for (;;)
    if (!a.save() || !b.save()) _exit(1);
}

std::chrono::microseconds averageSave(const Prefs& a, const Prefs& b) {
  const int rounds = 10;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) EXPECT_TRUE((i % 2 ? b : a).save());
  auto spent = std::chrono::steady_clock::now() - start;
  return std::chrono::duration_cast<std::chrono::microseconds>(spent / rounds);
}

TEST(PrefsKill, KilledSaverLeavesOldOrNewFile) {
  ScratchFolder dir;
  const fs::path file = dir.path() / "prefs.json";
  const Prefs a = bigContent(file, 'A');
  const Prefs b = bigContent(file, 'B');
  // Kills spread over a few save cycles hit every phase of a save, and some
  // land after both contents were written, however slow the machine is now.
  const auto saveTime = averageSave(a, b);
  const long longestWait = std::max<long>(saveTime.count() * 4, 200);
  ASSERT_TRUE(a.save());

  std::mt19937 random(20261223);
  std::uniform_int_distribution<long> wait(0, longestWait);
  const int kills = 250;
  int sawA = 0, sawB = 0, killedMidSave = 0;
  for (int round = 0; round < kills; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) saveForever(a, b);
    std::this_thread::sleep_for(std::chrono::microseconds(wait(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "saver stopped on its own, round " << round;

    Log log;
    Prefs left(file);
    ASSERT_TRUE(left.load(log)) << "round " << round << ": " << (log.entries().empty() ? "" : log.entries().back().text);
    const bool isA = left.values() == a.values();
    const bool isB = left.values() == b.values();
    ASSERT_TRUE(isA || isB) << "round " << round << " left a mixed or partial file";
    sawA += isA;
    sawB += isB;
    // A temporary file left behind means the kill landed inside a save.
    for (const auto& temp : dir.entriesContaining(".tmp-")) {
      fs::remove(temp);
      ++killedMidSave;
    }
  }
  std::printf("save of %zu keys: %lld us; %d kills: %d left A, %d left B, %d inside a save\n", a.values().size(),
              static_cast<long long>(saveTime.count()), kills, sawA, sawB, killedMidSave);
  EXPECT_GT(sawA, 0);
  EXPECT_GT(sawB, 0);
  EXPECT_GT(killedMidSave, kills / 50);  // otherwise the test proves little
}

// What a killed save leaves behind goes at the next start, but only once no
// live saver can still be writing it, and only files of this very store.
TEST(PrefsKill, LeftoverTemporaryFilesGoAtTheNextStartOnceOld) {
  ScratchFolder dir;
  const fs::path file = dir.path() / "prefs.json";
  ASSERT_TRUE(bigContent(file, 'A').save());
  struct Leftover {
    std::string name;
    std::chrono::seconds age;
    bool removed;
  };
  const Leftover leftovers[] = {
      {"prefs.json.tmp-a1B2c3", std::chrono::minutes(5), true},
      {"prefs.json.tmp-d4E5f6", std::chrono::seconds(2), false},    // a saver may still be at it
      {"other.json.tmp-a1B2c3", std::chrono::minutes(5), false},    // another store's
      {"prefs.json.tmp-notes.txt", std::chrono::minutes(5), false},  // not a name a save makes
  };
  const auto now = fs::file_time_type::clock::now();
  for (const Leftover& l : leftovers) {
    std::FILE* f = std::fopen((dir.path() / l.name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("{\"version\": 1, \"val", f);  // cut off mid-write
    std::fclose(f);
    fs::last_write_time(dir.path() / l.name, now - l.age);
  }
  fs::create_directory(dir.path() / "prefs.json.tmp-folder");

  Log log;
  Prefs prefs(file);
  ASSERT_TRUE(prefs.load(log));
  EXPECT_EQ(prefs.values(), bigContent(file, 'A').values());
  for (const Leftover& l : leftovers) EXPECT_EQ(!fs::exists(dir.path() / l.name), l.removed) << l.name;
  EXPECT_TRUE(fs::is_directory(dir.path() / "prefs.json.tmp-folder"));
  EXPECT_TRUE(log.contains(engine::LogLevel::Info, "prefs: removed " + (dir.path() / "prefs.json.tmp-a1B2c3").string() +
                                                       ", left behind by a save that did not finish"));
}

}  // namespace
