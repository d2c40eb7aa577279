// The cost of a whole match frame: twelve machines, physics, navigation,
// network delivery and the autopilot, as one peer steps it.
#include <benchmark/benchmark.h>

#include "app/session.h"

namespace {

void seat(app::Session& s) {
  for (int i = 0; i < 600 && !s.seated(0); ++i) s.step();
  s.run(1);
}

void BM_OfflineMatchFrame(benchmark::State& state) {
  app::Session s({});
  seat(s);
  for (auto _ : state) s.step();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OfflineMatchFrame)->Unit(benchmark::kMicrosecond);

// Three peers and the server in one process: one frame of all of them.
void BM_ThreePeerMatchFrame(benchmark::State& state) {
  app::SessionOptions o;
  o.peers = 3;
  o.unlockAll = true;
  app::Session s(o);
  for (int i = 0; i < 1200 && !s.seated(2); ++i) s.step();
  s.run(1);
  for (auto _ : state) s.step();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThreePeerMatchFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
