// The server core alone, in process, fed encoded operations the way a
// transport would: how much CPU and memory a room of 12 peers costs, and how
// many messages the core relays per second of CPU. No sockets: the figures
// are the room logic's own (the ENet benchmark adds the network).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <ctime>
#include <memory>

#include "engine/log.h"
#include "net/server/server_core.h"
#include "traffic.h"

namespace bench_net {
namespace {

double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct CorePeer {
  net::ConnectionId conn = 0;
  int number = 0;
  double nextStream = 0.0;
  double nextCall = 0.0;
  net::Bytes stream;  // encoded once: encoding is the client's cost, not the server's
  net::Bytes call;
};

void send(server::ServerCore& core, net::ConnectionId conn, const net::Operation& op,
          net::Channel channel = net::Channel::Reliable) {
  const net::Bytes bytes = encoded(op);
  core.received(conn, channel, bytes);
}

// Every peer connected, in its room, its unit made and assembled.
std::vector<CorePeer> fillRooms(server::ServerCore& core, int rooms) {
  std::vector<CorePeer> peers;
  std::vector<net::Outgoing> out;
  for (int r = 0; r < rooms; ++r) {
    const std::string name = "bench-" + std::to_string(r);
    for (int p = 1; p <= kPeersPerRoom; ++p) {
      CorePeer peer;
      peer.conn = static_cast<net::ConnectionId>(peers.size() + 1);
      peer.number = p;
      // Spread the sends over the second, as real peers would be.
      peer.nextStream = 0.1 * ((p * 7 + r) % 10) / 10.0;
      peer.nextCall = (1.0 / kCallsPerSecond) * ((p * 5 + r) % 12) / 12.0;
      peer.stream = encoded(unitStream(p, 0.0));
      peer.call = encoded(shotCall(p, 0));
      core.connected(peer.conn, "bench-" + std::to_string(peer.conn));
      send(core, peer.conn, net::op::Hello{net::kProtocolVersion, "peer" + std::to_string(p)});
      if (p == 1) send(core, peer.conn, net::op::CreateRoom{name, gameRoomOptions(), {}, {}});
      else send(core, peer.conn, net::op::JoinRoom{name, {}});
      for (const net::Operation& op : setupOperations(p)) send(core, peer.conn, op);
      peers.push_back(std::move(peer));
      out.clear();
      core.takeOutgoing(out);
    }
  }
  return peers;
}

void BM_RelayCore(benchmark::State& state) {
  const int rooms = static_cast<int>(state.range(0));
  constexpr double kSeconds = 2.0;  // of match time
  constexpr double kTick = 0.01;    // the server's service rhythm
  size_t bytesPerRoom = 0, messagesIn = 0, messagesOut = 0;
  double cpu = 0.0;
  for (auto _ : state) {
    engine::Log log;
    log.setCapacity(16);
    const size_t heapBefore = mallinfo2().uordblks;
    auto core = std::make_unique<server::ServerCore>(log);
    std::vector<CorePeer> peers = fillRooms(*core, rooms);
    bytesPerRoom = (mallinfo2().uordblks - heapBefore) / static_cast<size_t>(rooms);

    std::vector<net::Outgoing> out;
    const double cpuStart = threadCpuSeconds();
    for (double now = 0.0; now < kSeconds; now += kTick) {
      core->tick(now);
      for (CorePeer& p : peers) {
        while (p.nextStream <= now) {
          core->received(p.conn, net::Channel::Unreliable, p.stream);
          p.nextStream += 1.0 / kStreamsPerSecond;
          ++messagesIn;
        }
        while (p.nextCall <= now) {
          core->received(p.conn, net::Channel::Reliable, p.call);
          p.nextCall += 1.0 / kCallsPerSecond;
          ++messagesIn;
        }
      }
      core->takeOutgoing(out);
      for (const net::Outgoing& o : out) messagesOut += o.packet ? 1 : 0;  // fences and marks are no messages
      out.clear();
    }
    cpu = threadCpuSeconds() - cpuStart;
  }
  state.counters["rooms"] = rooms;
  state.counters["in_msgs_per_match_s"] = static_cast<double>(messagesIn) / kSeconds;
  state.counters["out_msgs_per_match_s"] = static_cast<double>(messagesOut) / kSeconds;
  state.counters["relayed_per_cpu_s"] = static_cast<double>(messagesOut) / cpu;
  state.counters["cpu_share_of_core_pct"] = 100.0 * cpu / kSeconds;
  state.counters["cpu_us_per_room_s"] = 1e6 * cpu / kSeconds / rooms;
  state.counters["heap_bytes_per_room"] = static_cast<double>(bytesPerRoom);
}

BENCHMARK(BM_RelayCore)->Arg(10)->Arg(100)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench_net
