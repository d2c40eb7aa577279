// How late a death reaches the other peers of an online match on a phone's
// network: three (or six) peers in one process over the simulated network,
// bots free, 120 s of fighting per link, seeded. For every death the master
// announced, the delay until each other peer that was in the match ran it,
// p50 / p99 / max per link, beside the two hops' latency and the target:
// p99 within twice the two hops' latency and jitter plus 100 ms up to 250 ms
// a hop with 5 % loss, and within 3 s at 500 ms with 15 % loss. Also how
// often the master role moved while the master was still in the room.
//
//   bench_death_delay [seconds] [peers]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "app/session.h"
#include "connection/net_access.h"
#include "connection/room_door.h"
#include "engine/trace.h"

namespace {

struct Link {
  double hop, jitter, loss;
};

// A death as one peer ran it.
struct Seen {
  size_t client;
  double time;
  int team, view;
  bool onMaster;
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

double targetSeconds(const Link& l) {
  if (l.hop >= 0.5) return 3.0;
  return 2.0 * (2.0 * l.hop + l.jitter) + 0.1;
}

// A master change one peer heard, and whether the master before it had left.
struct RoleMove {
  size_t client;
  double time;
  int from, to;
};

struct Run {
  std::vector<Seen> deaths;
  std::vector<RoleMove> moves;
  std::vector<std::pair<double, int>> leaves;  // time, peer number
};

Run play(const Link& link, int peers, double seconds) {
  app::SessionOptions o;
  o.peers = peers;
  o.unlockAll = true;
  o.seed = 7;
  o.loopback.seed = 11;
  o.loopback.link = net::LinkPair::both({link.hop, link.jitter, link.loss});
  app::Session s(o);
  Run run;
  std::vector<int> masters(s.peerCount(), 0);
  for (size_t i = 0; i < s.peerCount(); ++i) {
    engine::World& w = s.peer(i);
    w.statics<engine::Trace>().listen([&, i](double t, const std::string& ev, const nlohmann::ordered_json& f) {
      engine::World::Scope in(w);
      if (ev == "death")
        run.deaths.push_back(
            {i, t, f.value("team", -1), f.value("view", -1), connection::room().isMaster()});
      if (ev == "joined") masters[i] = f.value("master", 0);
      if (ev == "master") {
        const int to = f.value("actor", 0);
        if (masters[i] != 0 && to != masters[i]) run.moves.push_back({i, t, masters[i], to});
        masters[i] = to;
      }
      if (ev == "left") run.leaves.emplace_back(t, f.value("actor", 0));
    });
  }
  s.run(seconds);
  return run;
}

// Role moves that no leave of the master explains (within a few seconds, as
// any peer heard it); each move counted once, however many peers heard it.
size_t movesWithTheMasterPresent(const Run& run) {
  std::map<std::pair<int, int>, double> counted;
  size_t n = 0;
  for (const RoleMove& m : run.moves) {
    const bool left = std::any_of(run.leaves.begin(), run.leaves.end(), [&](const auto& l) {
      return l.second == m.from && std::abs(l.first - m.time) < 5.0;
    });
    if (left) continue;
    auto it = counted.find({m.from, m.to});
    if (it != counted.end() && std::abs(it->second - m.time) < 5.0) continue;
    counted[{m.from, m.to}] = m.time;
    ++n;
  }
  return n;
}

// Each death the master ran, and the first time every other peer ran the
// same one (the same unit: its seat and view) after it. Whether they tell it
// alike is the referee's business, not this one's.
std::vector<double> delays(const std::vector<Seen>& seen, size_t& announced) {
  std::vector<double> out;
  announced = 0;
  for (const Seen& m : seen) {
    if (!m.onMaster) continue;
    ++announced;
    // View numbers come back: the unit's next death on the master ends the search.
    double until = m.time + 60;
    for (const Seen& next : seen)
      if (next.onMaster && next.view == m.view && next.time > m.time) until = std::min(until, next.time);
    std::map<size_t, double> first;
    for (const Seen& o : seen) {
      if (o.client == m.client || o.onMaster || o.team != m.team || o.view != m.view) continue;
      if (o.time < m.time - 0.05 || o.time >= until) continue;
      if (!first.count(o.client)) first[o.client] = o.time - m.time;
    }
    for (const auto& [client, d] : first) out.push_back(std::max(0.0, d));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 120;
  const int peers = argc > 2 ? std::atoi(argv[2]) : 3;
  const Link links[] = {{0, 0, 0},          {0.1, 0.02, 0},     {0.1, 0.02, 0.05}, {0.1, 0.02, 0.15},
                        {0.25, 0.05, 0},    {0.25, 0.05, 0.05}, {0.25, 0.05, 0.15}, {0.5, 0.1, 0},
                        {0.5, 0.1, 0.05},   {0.5, 0.1, 0.15}};
  std::printf("%d peers, %.0f s a link\n", peers, seconds);
  std::printf("%8s %8s %6s %10s %7s %9s %9s %9s %9s %6s %12s\n", "hop ms", "jitter", "loss", "two hops", "deaths",
              "p50 ms", "p99 ms", "max ms", "target", "met", "role moves");
  for (const Link& l : links) {
    size_t announced = 0;
    const Run run = play(l, peers, seconds);
    const std::vector<double> d = delays(run.deaths, announced);
    const double p99 = percentile(d, 0.99);
    const bool bound = l.hop <= 0.25 ? l.loss <= 0.05 : l.loss >= 0.15;
    std::printf("%8.0f %8.0f %5.0f%% %10.0f %7zu %9.0f %9.0f %9.0f %9s %6s %12zu\n", l.hop * 1000, l.jitter * 1000,
                l.loss * 100, 2 * l.hop * 1000, announced, percentile(d, 0.5) * 1000, p99 * 1000,
                d.empty() ? 0.0 : *std::max_element(d.begin(), d.end()) * 1000,
                bound ? std::to_string(static_cast<int>(targetSeconds(l) * 1000)).c_str() : "-",
                bound ? (p99 <= targetSeconds(l) ? "yes" : "NO") : "", movesWithTheMasterPresent(run));
  }
  return 0;
}
