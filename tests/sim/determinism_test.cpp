// A run's matches are the same whatever the number of threads playing them.
#include <gtest/gtest.h>

#include <set>

#include "common/scratch_folder.h"
#include "sim/match_record.h"
#include "sim/sim_program.h"

namespace {

std::string matchesPlayedWith(int jobs, const test_support::ScratchFolder& dir) {
  sim::SimOptions options;
  options.batch.matches = 8;
  options.batch.seconds = 30;
  options.batch.jobs = jobs;
  options.batch.seed = 5;
  options.out = dir.file("jobs" + std::to_string(jobs)).string();
  EXPECT_EQ(sim::runSim(options, stderr, false), 0);
  return test_support::readBytes(dir.file("jobs" + std::to_string(jobs) + "/matches.jsonl"));
}

TEST(SimRun, EightMatchesOnFourThreadsWriteTheBytesOfOneThread) {
  test_support::ScratchFolder dir;
  const std::string alone = matchesPlayedWith(1, dir);
  const std::string together = matchesPlayedWith(4, dir);
  EXPECT_EQ(alone, together);

  // The lines are the eight matches in order, each its own.
  std::vector<sim::MatchRecord> matches = sim::readMatches(alone);
  ASSERT_EQ(matches.size(), 8u);
  std::set<uint64_t> seeds;
  int deaths = 0;
  for (size_t i = 0; i < matches.size(); ++i) {
    EXPECT_EQ(matches[i].match, static_cast<int>(i));
    seeds.insert(matches[i].seed);
    for (const sim::SeatRecord& s : matches[i].seats) {
      EXPECT_EQ(s.profile, "Bot" + std::to_string(s.seat));  // bots in all twelve seats
      deaths += s.deaths;
    }
  }
  EXPECT_EQ(seeds.size(), matches.size());
  EXPECT_GT(deaths, 0);
}

}  // namespace
