// How long a player's shot takes to count on a third peer, with the master a
// player's client or a host beside the room server: three players in one
// process over the simulated network (100 ms a hop, 5 % loss, seeded), bots
// free, with the master either the first of them or a fourth peer that seats
// nobody on a link without delay (the server's own host world). The time
// splits in two, and both parts are measured:
//  - from the shot leaving the shooter to the master running it (each
//    unit's shots pair up in order on both peers; the shooter runs its own
//    shot as its call comes back from the server, so it left two hops
//    before that: a lost packet on the way back makes this part read short);
//  - from the master's judgement of a hit to the victim's health falling on
//    a third peer (neither the shooter's, nor the victim's owner, nor the master).
// The bullet's flight between those is the same either way and left out.
//
//   bench_hit_delay [seconds]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "app/session.h"
#include "connection/player_extensions.h"
#include "connection/room_door.h"
#include "connection/unit_seat.h"
#include "engine/trace.h"
#include "net/net_view.h"

namespace {

constexpr double kHop = 0.1, kLoss = 0.05;
constexpr double kLongest = 5.0;  // a pairing further apart than this is not one

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

struct Hit {
  double time;
  int view;
};
struct Drop {
  size_t client;
  double time;
  int view;
};

struct Run {
  std::map<int, std::vector<double>> shotsOnOwner, shotsOnMaster;  // by the shooter's view
  std::vector<Hit> hits;
  std::vector<Drop> drops;
  std::vector<int> peerOf;  // each client's peer number
  int master = 0;
};

int localPeer(engine::World& w) {
  engine::World::Scope in(w);
  return connection::room().localPeer();
}

bool isMaster(engine::World& w) {
  engine::World::Scope in(w);
  return connection::room().isMaster();
}

// Every unit's health on one peer, as that peer shows it; a fall is recorded.
void watchHealth(engine::World& w, size_t client, std::map<int, int>& last, Run& run) {
  engine::World::Scope in(w);
  for (connection::UnitSeat* unit : w.findAll<connection::UnitSeat>()) {
    const int view = unit->view().viewId();
    const int health = connection::PlayerExtensions::GetHealth(unit->view());
    auto it = last.find(view);
    if (it != last.end() && health < it->second) run.drops.push_back({client, w.time().timeExact(), view});
    last[view] = health;
  }
}

Run play(bool hosted, double seconds) {
  app::SessionOptions o;
  o.peers = hosted ? 4 : 3;
  o.firstPeerHosts = hosted;
  o.unlockAll = true;
  o.seed = 7;
  o.loopback.seed = 11;
  o.loopback.link = net::LinkPair::both({kHop, 0.0, kLoss});
  app::Session s(o);
  if (hosted) s.loopback()->setLink(1, net::LinkPair{});  // the host's connection: in the server's process
  Run run;
  for (size_t i = 0; i < s.peerCount(); ++i) {
    engine::World& w = s.peer(i);
    w.statics<engine::Trace>().listen([&, i](double t, const std::string& ev, const nlohmann::ordered_json& f) {
      if (ev == "shot") {
        const int view = f.value("view", 0);
        if (isMaster(w)) run.shotsOnMaster[view].push_back(t);
        // The shooter runs its shot when its call comes back through the
        // server: it left one round trip before (two hops without loss).
        if (view / net::kViewsPerPeer == localPeer(w) && !isMaster(w))
          run.shotsOnOwner[view].push_back(t - 2 * kHop);
      }
      if (ev == "hit" && f["health"].get<int>() < f["was"][0].get<int>()) run.hits.push_back({t, f.value("view", 0)});
    });
  }
  std::vector<std::map<int, int>> health(s.peerCount());
  const double end = s.peer(0).time().timeExact() + seconds;
  while (s.peer(0).time().timeExact() + 1e-9 < end) {
    s.step();
    for (size_t i = 0; i < s.peerCount(); ++i) watchHealth(s.peer(i), i, health[i], run);
  }
  for (size_t i = 0; i < s.peerCount(); ++i) {
    run.peerOf.push_back(localPeer(s.peer(i)));
    if (isMaster(s.peer(i))) run.master = run.peerOf.back();
  }
  return run;
}

// Shooter to master: a player's shots (not the master's own) in order on both peers.
std::vector<double> toMaster(const Run& run) {
  std::vector<double> out;
  for (const auto& [view, owner] : run.shotsOnOwner) {
    if (view / net::kViewsPerPeer == run.master) continue;
    auto it = run.shotsOnMaster.find(view);
    if (it == run.shotsOnMaster.end()) continue;
    const size_t n = std::min(owner.size(), it->second.size());
    for (size_t k = 0; k < n; ++k) {
      const double d = it->second[k] - owner[k];
      if (d >= 0 && d < kLongest) out.push_back(d);
    }
  }
  return out;
}

// Master's judgement to a third peer's health: the first fall of the unit's
// health there after the hit, on every peer that is neither master nor the unit's owner.
std::vector<double> toThirdPeer(const Run& run) {
  std::vector<double> out;
  for (const Hit& h : run.hits) {
    std::map<size_t, double> first;
    for (const Drop& d : run.drops) {
      const int peer = run.peerOf[d.client];
      if (d.view != h.view || peer == run.master || peer == h.view / net::kViewsPerPeer) continue;
      if (d.time < h.time - 1e-9 || d.time >= h.time + kLongest || first.count(d.client)) continue;
      first[d.client] = d.time - h.time;
    }
    for (const auto& [client, delay] : first) out.push_back(delay);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 120;
  std::printf("three players, %.0f ms a hop, %.0f %% loss, %.0f s of game time each\n", kHop * 1000, kLoss * 100, seconds);
  std::printf("%-14s %8s %12s %12s %8s %12s %12s %14s\n", "master", "shots", "to master p50", "p99", "hits", "to third p50",
              "p99", "sum of p50s");
  for (bool hosted : {false, true}) {
    const Run run = play(hosted, seconds);
    const std::vector<double> a = toMaster(run), b = toThirdPeer(run);
    std::printf("%-14s %8zu %12.0f ms %9.0f ms %8zu %12.0f ms %9.0f ms %11.0f ms\n", hosted ? "host" : "a player's",
                a.size(), percentile(a, 0.5) * 1000, percentile(a, 0.99) * 1000, b.size(), percentile(b, 0.5) * 1000,
                percentile(b, 0.99) * 1000, (percentile(a, 0.5) + percentile(b, 0.5)) * 1000);
  }
  return 0;
}
