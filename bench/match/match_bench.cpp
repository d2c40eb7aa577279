// The cost of a whole match frame: twelve machines, physics, navigation,
// network delivery and the autopilot, as one peer steps it.
#include <benchmark/benchmark.h>

#include "app/session.h"
#include "common/bullet_floor.h"
#include "combat/bullet.h"
#include "combat/player.h"
#include "combat/shooting.h"
#include "net/net_view.h"
#include "pickups/powerup_level.h"

#include <algorithm>
#include <ctime>
#include <vector>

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

// The worst case of shots: every unit this peer controls holds its trigger,
// each turret sweeping round at its own pace, over the bots' own brains.
// The units are looked up once; one that dies drops out.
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
      shooting->Shoot();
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

// The busiest minute of a seeded ten-minute offline match, as the bots and
// the autopilot play it: first a run to find the minute with the most
// projectiles and orbs in flight, then the same run again (same seed, same
// match) up to that minute, whose 3600 frames are timed one by one.
constexpr int kFramesPerMinute = 3600;
constexpr int kMinutes = 10;

struct Busy {
  double projectiles = 0, orbs = 0, units = 0;  // summed over the frames of a minute
};

Busy countFrame(engine::World& w) {
  engine::World::Scope in(w);
  Busy b;
  b.projectiles = static_cast<double>(w.findAll<combat::Bullet>().size());
  b.orbs = static_cast<double>(w.findAll<pickups::PowerupLevel>().size());
  for (combat::Player* p : w.findAll<combat::Player>()) b.units += p->isAlive;
  return b;
}

int busiestMinute(std::vector<Busy>& minutes) {
  app::Session s({});
  minutes.assign(kMinutes, {});
  for (int f = 0; f < kMinutes * kFramesPerMinute; ++f) {
    s.step();
    Busy b = countFrame(s.peer(0));
    Busy& m = minutes[static_cast<size_t>(f / kFramesPerMinute)];
    m.projectiles += b.projectiles;
    m.orbs += b.orbs;
    m.units += b.units;
  }
  auto weight = [](const Busy& b) { return b.projectiles + b.orbs; };
  return static_cast<int>(std::max_element(minutes.begin(), minutes.end(),
                                           [&](auto& a, auto& b) { return weight(a) < weight(b); }) -
                          minutes.begin());
}

// Processor time of this thread, as the floor counts its own.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The Bullet floor of that minute: the same run to the same minute, whose
// bodies a bare Bullet world mirrors and steps; only its steps are timed.
double floorMicrosPerFrame(int busiest, double& objects) {
  app::Session s({});
  for (int f = 0; f < busiest * kFramesPerMinute; ++f) s.step();
  auto& floor = s.peer(0).system<bench::BulletFloor>();
  objects = 0;
  for (int f = 0; f < kFramesPerMinute; ++f) {
    s.step();
    objects += static_cast<double>(floor.objects());
  }
  objects /= kFramesPerMinute;
  return floor.seconds() * 1e6 / kFramesPerMinute;
}

void BM_BusiestMinuteFrame(benchmark::State& state) {
  std::vector<Busy> minutes;
  int busiest = busiestMinute(minutes);
  double objects = 0;
  double floor = floorMicrosPerFrame(busiest, objects);
  app::Session s({});
  for (int f = 0; f < busiest * kFramesPerMinute; ++f) s.step();
  double start = threadSeconds();
  for (auto _ : state) s.step();
  double frame = (threadSeconds() - start) * 1e6 / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  const Busy& m = minutes[static_cast<size_t>(busiest)];
  state.counters["minute"] = busiest + 1;
  state.counters["projectiles"] = m.projectiles / kFramesPerMinute;
  state.counters["orbs"] = m.orbs / kFramesPerMinute;
  state.counters["units"] = m.units / kFramesPerMinute;
  state.counters["bullet_objects"] = objects;
  state.counters["frame_us"] = frame;
  state.counters["floor_us"] = floor;
  state.counters["x_floor"] = frame / floor;  // target <= 1.15
}
BENCHMARK(BM_BusiestMinuteFrame)->Iterations(kFramesPerMinute)->Unit(benchmark::kMicrosecond);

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
