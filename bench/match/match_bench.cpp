// The cost of a whole match frame: twelve machines, physics, navigation,
// network delivery and the autopilot, as one peer steps it.
#include <benchmark/benchmark.h>

#include "app/session.h"
#include "combat/bullet.h"
#include "combat/player.h"
#include "combat/shooting.h"
#include "net/net_view.h"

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

// Stands in for the bots' brains until they land: every unit this peer
// controls holds its trigger, each turret sweeping round at its own pace.
// Nobody dies yet, so the twelve units are looked up once.
class FireDriver : public engine::Behaviour {
 public:
  void onStart() override {
    for (combat::Player* unit : world().findAll<combat::Player>())
      if (unit->GetView().isMine()) units_.push_back({engine::Ref<combat::Player>(unit),
                          engine::Ref<combat::Shooting>(unit->sceneObject().component<combat::Shooting>())});
  }
  void onFrame() override {
    int n = 0;
    for (auto& [unit, shooting] : units_) {
      ++n;
      if (!unit || !shooting) continue;
      if (unit->isAi) unit->RotateTurret(static_cast<float>(unit->netState.turretRotation + 1 + n % 3));
      shooting->Shoot({0, 0});
    }
  }

 private:
  std::vector<std::pair<engine::Ref<combat::Player>, engine::Ref<combat::Shooting>>> units_;
};

void BM_OfflineMatchFrameAllFiring(benchmark::State& state) {
  app::Session s({});
  seat(s);
  engine::World& w = s.peer(0);
  {
    engine::World::Scope in(w);
    engine::SceneObject& driver = w.createObject("Fire Driver");
    w.keepAcrossLoads(driver);
    driver.addComponent<FireDriver>();
  }
  s.run(3);  // until as many shots end as start
  for (auto _ : state) s.step();
  state.SetItemsProcessed(state.iterations());
  // Counted apart from the timed frames: a second more of the same fight.
  size_t flying = 0;
  constexpr int kSampleFrames = 60;
  for (int i = 0; i < kSampleFrames; ++i) {
    s.step();
    flying += w.findAll<combat::Bullet>().size();
  }
  state.counters["projectiles"] = static_cast<double>(flying) / kSampleFrames;
}
BENCHMARK(BM_OfflineMatchFrameAllFiring)->Unit(benchmark::kMicrosecond);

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
