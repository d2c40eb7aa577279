// The balance simulator's pace: one match of bots alone, and a batch of
// matches on 1 to 8 threads, whose matches per second show how the run
// scales with the cores given to it. Run the Release build
// (build-release/bench/sim/bench_sim); whole-run figures come from
// torvane-sim itself, which reports matches per core-minute and peak memory.
#include <benchmark/benchmark.h>

#include "sim/batch.h"
#include "sim/match_run.h"

namespace {

constexpr double kMatchSeconds = 60;

void BM_MatchOfBots(benchmark::State& state) {
  int index = 0;
  for (auto _ : state) benchmark::DoNotOptimize(sim::playMatch({index, sim::matchSeed(1, index), kMatchSeconds, false}));
  state.counters["game_s_per_s"] = benchmark::Counter(kMatchSeconds * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MatchOfBots)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BatchOnThreads(benchmark::State& state) {
  const int jobs = static_cast<int>(state.range(0));
  const int matches = 2 * jobs;
  for (auto _ : state) {
    size_t bytes = 0;
    sim::runBatch({matches, kMatchSeconds, jobs, 1, false}, [&](const std::string& line) { bytes += line.size(); },
                  [](int) {});
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * matches);  // items: matches
}
BENCHMARK(BM_BatchOnThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
