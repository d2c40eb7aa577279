// The per-address connection cap of a real torvane-server holds for the
// whole process: connections from one address spread over every shard count
// together, and one that goes makes room on any shard.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "raw_enet_peer.h"
#include "server/server_process.h"

namespace server::testing {
namespace {

using Clock = std::chrono::steady_clock;
namespace op = net::op;
namespace ev = net::ev;

constexpr size_t kShards = 4;
constexpr size_t kDefaultPerAddress = 16;  // the README's default for --max-per-address

// Every shard's port, from the lines the shards print when they bind.
std::vector<uint16_t> shardPorts(const ServerProcess& server) {
  std::vector<uint16_t> ports;
  for (const std::string& line : server.child->lines()) {
    const size_t at = line.find("listening on 127.0.0.1:");
    if (at != std::string::npos) ports.push_back(static_cast<uint16_t>(std::stoi(line.substr(line.rfind(':') + 1))));
  }
  return ports;
}

template <class Done>
bool serviceUntil(std::vector<std::unique_ptr<RawEnetPeer>>& peers, Done done, double seconds) {
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < deadline) {
    for (auto& p : peers) p->service();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

bool welcomed(const RawEnetPeer& p) { return p.last<ev::Welcome>() != nullptr; }
bool refusedForItsAddress(const RawEnetPeer& p) {
  const ev::Dropped* d = p.last<ev::Dropped>();
  return d && d->reason == net::DropReason::AddressLimit;
}

TEST(AddressCap, SeventeenConnectionsFromOneAddressOverFourShardsTheLastIsRefused) {
  ServerProcess server({"--threads", std::to_string(kShards)});
  ASSERT_TRUE(server.started()) << server.transcript();
  const std::vector<uint16_t> ports = shardPorts(server);
  ASSERT_EQ(ports.size(), kShards) << server.transcript();

  std::vector<std::unique_ptr<RawEnetPeer>> peers;
  auto connectTo = [&](size_t shard) {
    peers.push_back(std::make_unique<RawEnetPeer>(ports[shard]));
    RawEnetPeer& p = *peers.back();
    EXPECT_TRUE(serviceUntil(peers, [&] { return p.connected(); }, 5));
    p.send(op::Hello{net::kProtocolVersion, "p" + std::to_string(peers.size())});
    EXPECT_TRUE(serviceUntil(peers, [&] { return welcomed(p) || refusedForItsAddress(p); }, 5));
    return &p;
  };
  for (size_t i = 0; i < kDefaultPerAddress; ++i) {
    RawEnetPeer* p = connectTo(i % kShards);
    EXPECT_TRUE(welcomed(*p)) << "connection " << i + 1 << " on shard " << i % kShards;
  }
  RawEnetPeer* extra = connectTo(kShards - 1);
  EXPECT_TRUE(refusedForItsAddress(*extra));
  EXPECT_FALSE(welcomed(*extra));
  EXPECT_TRUE(server.child->waitFor("too many connections from one address", 2)) << server.transcript();

  // One on shard 0 leaves: another shard takes the address's next connection.
  RawEnetPeer& leaver = *peers.front();
  leaver.leave();
  ASSERT_TRUE(serviceUntil(peers, [&] { return leaver.disconnected(); }, 5));
  RawEnetPeer* later = connectTo(2);
  EXPECT_TRUE(welcomed(*later)) << server.transcript();
}

}  // namespace
}  // namespace server::testing
